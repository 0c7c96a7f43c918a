// The output names the tool derives, one table for the unit test of
// output_name_for and for the end-to-end test that runs the tool on each.
#pragma once

struct output_name_case {
    const char* input;
    const char* output;
};

// clang-format off
inline constexpr output_name_case output_name_cases[] = {
    {"report.pdf", "report.num.pdf"},
    {"notes", "notes.num.pdf"},
    {"scan.PDF", "scan.PDF.num.pdf"},
    {"old.pdf.bak", "old.num.pdf"},
    {"my file.pdf", "my file.num.pdf"},
    {"dir.pdf/x.pdf", "dir.pdf/x.num.pdf"},
    {"docs.pdf.d/notes", "docs.pdf.d/notes.num.pdf"},
    {"a/b/old.pdf.bak", "a/b/old.num.pdf"},
    {".pdf", ".num.pdf"},
};
// clang-format on
