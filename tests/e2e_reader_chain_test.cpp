// A reader finds cross-reference sections by offset, from the last startxref
// back through every /Prev, wherever their keywords stand on their lines:
// the tool relocates what a reader reaches, or refuses the file.
#include <gtest/gtest.h>

#include <regex>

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

// The output cut just after each %%EOF and its line end, as a tool that
// reads each revision on its own cuts it.
std::vector<std::string> revisions(const std::string& pdf) {
    std::vector<std::string> cuts;
    for (size_t at = pdf.find("%%EOF"); at != std::string::npos; at = pdf.find("%%EOF", at + 5))
        cuts.push_back(pdf.substr(0, at + 6));
    return cuts;
}

// qpdf's problems with `pdf` with the offsets they name left out: the
// revisions of the output stand further on than the input's.
std::vector<std::string> problems_of(const std::string& dir, const std::string& pdf) {
    write_file(dir + "/cut.pdf", pdf);
    std::vector<std::string> problems = qpdf_problems(dir + "/cut.pdf", true);
    for (std::string& problem : problems)
        problem = std::regex_replace(problem, std::regex("offset [0-9]+"), "offset");
    return problems;
}

// The startxref that ends an earlier revision is relocated too, where the
// line pass does not see it: after ">>" and a stray byte, or behind a stream
// whose endstream is misspelt, which the line pass reads to the end of the
// file. Each revision, cut at its %%EOF, reads as it did in the input.
TEST(e2e_reader_chain, every_revisions_startxref_is_relocated) {
    outline_fixture_options damaged;
    damaged.extra_objects = {
        {20, 0, lines({"<< ", "/Length 4 ", ">> ", "stream\r\nabcd\rendstrem"})}};
    damaged.file.filler = 100;  // no offset that moves gains a digit
    std::string stray = updated();
    stray.replace(stray.find(">>\rstartxref"), 12, ">>" + control + "startxref");
    const std::pair<const char*, std::string> rows[] = {
        {"the first revision's startxref after >> and a control byte", stray},
        {"behind a damaged endstream",
         append_update(build_outline_pdf(outline, damaged),
                       {{50, 0, lines({"<< ", "/Producer (update) ", ">> "})}}, 1, 51)},
    };
    for (const auto& [name, pdf] : rows) {
        SCOPED_TRACE(name);
        numbered_run result = number_file(pdf, "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        EXPECT_NE(result.run.stdout_text.find("Updating bookmark image\n"), std::string::npos)
            << "rewritten in place";
        std::vector<std::string> before = revisions(pdf);
        std::vector<std::string> after = revisions(read_file(result.output_path));
        ASSERT_EQ(after.size(), 2u);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE("revision " + std::to_string(i + 1));
            std::string dir = make_temp_dir();
            EXPECT_EQ(problems_of(dir, after[i]), problems_of(dir, before[i]));
            std::vector<read_back_item> items;
            EXPECT_TRUE(read_outline(dir + "/cut.pdf", &items));
            EXPECT_EQ(outline_summary(items), "1 Alpha [1.1 Alpha one]; 2 Beta");
        }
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
