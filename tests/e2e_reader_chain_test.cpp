// A reader finds cross-reference sections by offset, from the last startxref
// back through every /Prev, wherever their keywords stand on their lines:
// the tool relocates what a reader reaches, or refuses the file.
#include <gtest/gtest.h>

#include "numbered_run.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

const std::vector<fixture_bookmark> outline = {
    {lit("Alpha"), {{lit("Alpha one"), {}}}},
    {lit("Beta"), {}},
};

// `pdf` with the last occurrence of `from` replaced by `to`.
std::string replace_last(std::string pdf, const std::string& from, const std::string& to) {
    size_t at = pdf.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) pdf.replace(at, from.size(), to);
    return pdf;
}

std::string plain() { return build_outline_pdf(outline); }

std::string linearized() {
    outline_fixture_options options;
    options.file.linearized = true;
    return build_outline_pdf(outline, options);
}

std::string updated() {
    return append_update(plain(), {{50, 0, lines({"<< ", "/Producer (update) ", ">> "})}}, 1, 51);
}

// The first byte of a line that is not a line end: the line pass does not
// see a keyword there, a reader does.
const std::string control = "\x17";

TEST(e2e_reader_chain, sections_and_values_off_the_line_start_are_relocated) {
    struct row {
        const char* name;
        std::string pdf;
    };
    const row rows[] = {
        {"startxref after >> and a control byte",
         replace_last(plain(), ">>\rstartxref", ">>" + control + "startxref")},
        {"xref after endobj and a form feed",
         replace_last(plain(), "endobj\rxref", "endobj\fxref")},
        {"the update's startxref after a control byte",
         replace_last(updated(), ">>\rstartxref", ">>" + control + "startxref")},
        {"the update's xref after a form feed",
         replace_last(updated(), "endobj\rxref", "endobj\fxref")},
        {"linearized: startxref after a control byte",
         replace_last(linearized(), ">>\rstartxref", ">>" + control + "startxref")},
        {"linearized: main xref after a form feed",
         replace_last(linearized(), "endobj\rxref", "endobj\fxref")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(r.pdf, "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        EXPECT_EQ(read_file(result.input_path), r.pdf);
        EXPECT_EQ(qpdf_problems(result.output_path, true), std::vector<std::string>{});
        EXPECT_EQ(reader_view(result), "1 Alpha [1.1 Alpha one]; 2 Beta");
    }
}

// An update whose trailer's /Prev names its own section.
std::string looped() {
    std::string pdf = updated();
    size_t at = pdf.rfind("startxref\r") + 10;
    std::string own = pdf.substr(at, pdf.find('\r', at) - at);
    return replace_last(pdf, "/Prev ", "/Prev " + own + " /X ");
}

// A chain that cannot be followed is refused before anything is written.
// The in-place rewrite refuses a chain it cannot follow; the file goes to
// the update path, which numbers it so that it reads without a new problem,
// or refuses it with one line and writes nothing.
TEST(e2e_reader_chain, a_chain_that_cannot_be_read_is_not_rewritten_in_place) {
    std::string pdf = plain();
    size_t at = pdf.rfind("startxref\r") + 10;
    std::string value = pdf.substr(at, pdf.find('\r', at) - at);
    std::string off = std::to_string(std::stoll(value) + 1);  // "ref" names no section
    ASSERT_EQ(off.size(), value.size());
    struct row {
        const char* name;
        std::string pdf;
        std::string error;
    };
    const row rows[] = {
        {"startxref names no section", pdf.replace(at, value.size(), off),
         "Error - the cross-reference section at offset " + off +
             " that the file names cannot be read\n"},
        {"a /Prev that loops", looped(), "Error - the cross-reference sections loop at offset"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(r.pdf, "n\n0\n0\n");
        std::string out = result.run.stdout_text;
        EXPECT_EQ(out.find(r.error), std::string::npos) << out;
        if (result.run.status == 0) {
            EXPECT_NE(expect_appended(result), "");
            continue;
        }
        EXPECT_EQ(result.run.status, 254);
        size_t error = out.find("Error - ");
        ASSERT_NE(error, std::string::npos) << out;
        EXPECT_EQ(out.find('\n', error) + 1, out.size()) << "one Error line, and it ends the run";
        EXPECT_EQ(list_dir(result.dir), std::vector<std::string>{"doc.pdf"});
    }
}

}  // namespace
