// Running the tool on a fixture and reading the result back.
#pragma once

#include <string>
#include <vector>

#include "e2e_harness.h"

struct numbered_run {
    tool_run run;
    std::string dir;
    std::string input_path;
    std::string output_path;
    std::string input_bytes;
};

// Writes `pdf` as doc.pdf in a fresh directory and runs the tool on it.
numbered_run number_file(const std::string& pdf, const std::string& settings_answers,
                         const std::string& name = "doc.pdf");

// The stdout of a run that wrote its output, the section `delta` bytes larger.
std::string success_text(const std::string& output_name, long long delta);

// Asserts, where qpdf is installed, that qpdf finds no problem in the output
// that it did not find in the input, and returns the outline summary it reads
// from the output (or "" without qpdf).
std::string reader_view(const numbered_run& run);

// The dialogue's lines, after "Parsing input file" and any warnings, for a
// file numbered by an appended update of `bytes` bytes.
std::string appended_tail(long long bytes);

// Asserts that the dialogue numbered the file by an appended update: status
// 0, its lines, the input's bytes kept as the output's start, and no new
// problem in qpdf's view; returns the outline summary qpdf reads back.
std::string expect_appended(const numbered_run& run);
