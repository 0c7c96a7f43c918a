// Damaged inputs through the built binary's update path: a file the PDF
// library has to repair is numbered with a section that lists every object
// anew (no /Prev), so that qpdf, MuPDF and poppler read the output without
// repair; what cannot be numbered faithfully is refused in one line, and
// nothing is written.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "update_readers.h"

namespace {

std::vector<fixture_bookmark> tree() {
    return {
        {lit("Contents"), {}},
        {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}}}},
        {lit("Method"), {{lit("Data"), {}}}},
        {lit("Results"), {}},
    };
}

const std::vector<std::string> numbered = {"Contents", "1 Introduction", "1.1 Purpose", "1.2 Scope",
                                           "2 Method", "2.1 Data",       "3 Results"};

// `pdf` rewritten by qpdf with `args`.
std::string converted(const std::string& pdf, const std::string& args) {
    std::string dir = make_temp_dir(), output;
    write_file(dir + "/in.pdf", pdf);
    int status = run_command("qpdf " + args + " " + dir + "/in.pdf " + dir + "/out.pdf", &output);
    return status == 0 || status == 3 ? read_file(dir + "/out.pdf") : std::string();
}

// Today's plain layout: line feeds, one-line dictionaries, a table.
std::string plain() {
    return converted(build_outline_pdf(tree()),
                     "--object-streams=disable --stream-data=uncompress");
}

// The value after the last startxref.
long long last_startxref(const std::string& pdf) {
    return std::stoll(pdf.substr(pdf.rfind("startxref") + 10));
}

std::string with_startxref(const std::string& pdf, long long value) {
    size_t at = pdf.rfind("startxref") + 10;
    size_t end = pdf.find_first_of("\r\n", at);
    return pdf.substr(0, at) + std::to_string(value) + pdf.substr(end);
}

// An update that renames "Results", whose /Prev lands inside the first
// table, on a digit of an entry.
std::string prev_inside_table() {
    std::string pdf = plain();
    long long table = last_startxref(pdf);
    std::smatch found;
    std::regex results("\n([0-9]+) 0 obj\n(<<[^\n]*\\(Results\\)[^\n]*>>)\nendobj\n");
    if (!std::regex_search(pdf, found, results)) return "";
    std::string object =
        found[1].str() + " 0 obj\n" +
        std::regex_replace(found[2].str(), std::regex("\\(Results\\)"), "(Findings)") +
        "\nendobj\n";
    std::string root =
        std::regex_replace(pdf, std::regex("(.|\n)*/Root ([0-9]+ 0 R)(.|\n)*"), "$2");
    std::string size = std::regex_replace(pdf, std::regex("(.|\n)*/Size ([0-9]+)(.|\n)*"), "$2");
    size_t offset = pdf.size();
    size_t xref = offset + object.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    return pdf + object + "xref\n" + found[1].str() + " 1\n" + entry + "trailer << /Size " + size +
           " /Root " + root + " /Prev " + std::to_string(table + 27) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// The linearized file cut where its main table starts: its objects are all
// there, the section at its end is gone.
std::string linearized_cut_at_table() {
    std::string pdf = converted(plain(), "--linearize");
    return pdf.substr(0, pdf.rfind("\nxref") + 1);
}

std::string absurd_size(const std::string& pdf) {
    return std::regex_replace(pdf, std::regex("/Size [0-9]+"), "/Size 2147483647");
}

// Every line of `err` in the tool's form for the file in.pdf.
void expect_tool_lines(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_EQ(line.rfind("number-bookmarks: in.pdf: ", 0), 0u) << line;
}

// What the three readers make of the output.
void expect_readers_read(const std::string& path, const std::vector<std::string>& titles) {
    std::string output;
    EXPECT_EQ(run_command("qpdf --check " + shell_quoted(path), &output), 0) << output;
    std::vector<std::string> mutool = mutool_outline(path);
    EXPECT_EQ(titles_of(mutool), titles);
    EXPECT_EQ(qpdf_outline(path), mutool);
    EXPECT_EQ(run_command("pdfinfo " + shell_quoted(path) + " 2>&1 >/dev/null", &output), 0);
    EXPECT_EQ(output, "") << "pdfinfo";
    EXPECT_EQ(run_command("pdftotext " + shell_quoted(path) + " - 2>&1 >/dev/null", &output), 0);
    EXPECT_EQ(output, "") << "pdftotext";
}

}  // namespace

TEST(e2e_damaged, repaired_inputs_are_numbered_with_every_object_listed_anew) {
    struct row {
        const char* name;
        std::string pdf;
        std::vector<std::string> titles;
    };
    std::string pdf = plain();
    std::vector<std::string> findings = numbered;
    findings.back() = "3 Findings";
    std::vector<row> rows = {
        {"startxref a few bytes off", with_startxref(pdf, last_startxref(pdf) + 3), numbered},
        {"startxref a few bytes short", with_startxref(pdf, last_startxref(pdf) - 2), numbered},
        {"/Prev inside a table", prev_inside_table(), findings},
        {"truncated linearized file", linearized_cut_at_table(), numbered},
        {"absurd /Size", absurd_size(pdf), numbered},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.pdf.empty());
        std::string dir = make_temp_dir();
        write_file(dir + "/in.pdf", r.pdf);
        command_run run = run_with_args(dir, {"-s", "1", "in.pdf"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out,
                  "in.pdf: 6 bookmarks numbered into in.num.pdf (update appended, listing the "
                  "damaged input's objects anew)\n");
        expect_tool_lines(run.err);
        std::string out = read_file(dir + "/in.num.pdf");
        ASSERT_EQ(out.substr(0, r.pdf.size()), r.pdf);
        std::string update = out.substr(r.pdf.size());
        EXPECT_EQ(update.substr(update.rfind("trailer")).find("/Prev"), std::string::npos)
            << update;
        EXPECT_EQ(update.find("/Size 2147483647"), std::string::npos) << update;
        EXPECT_EQ(update.find("/XRef"), std::string::npos) << "a stream after tables";
        expect_readers_read(dir + "/in.num.pdf", r.titles);
    }
}

TEST(e2e_damaged, what_cannot_be_numbered_faithfully_is_refused) {
    struct row {
        const char* name;
        std::string pdf;
        std::string reason;  // how the one line starts, after "number-bookmarks: in.pdf: "
    };
    std::string streams =
        converted(build_outline_pdf(tree()), "--object-streams=generate --stream-data=uncompress");
    std::string stray = streams;
    stray.replace(stray.find("/Title (Scope)"), 14, "/Title  (Sc)pe");
    std::string linearized = converted(plain(), "--linearize");
    std::string hex = plain();
    hex.replace(hex.find("/Title (Purpose)"), 16,
                "/Title <50\x15"
                "75>   ");
    std::vector<row> rows = {
        {"an object stream's damaged text", stray, "bookmark "},
        {"a truncated linearized file, cut inside an object",
         linearized.substr(0, linearized.size() * 4 / 5), "bookmark "},
        {"an absurd /Size in a cross-reference stream", absurd_size(streams),
         "the file is damaged; repair it with: qpdf in.pdf repaired.pdf; the PDF library says: "
         "in.pdf: "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/in.pdf", r.pdf);
        command_run run = run_with_args(dir, {"-s", "1", "in.pdf"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        expect_tool_lines(run.err);
        std::string refusal = last_line(run.err);
        EXPECT_EQ(refusal.rfind("number-bookmarks: in.pdf: " + r.reason, 0), 0u) << run.err;
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"in.pdf"});
        EXPECT_EQ(run.err.find('\x15'), std::string::npos);
    }
    // A damaged title: the item, which would be given its number alone, is
    // one the library guessed at, so the file is refused, and the library's
    // words quote the file's byte escaped.
    std::string dir = make_temp_dir();
    write_file(dir + "/in.pdf", hex);
    command_run run = run_with_args(dir, {"-s", "1", "in.pdf"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"in.pdf"});
    expect_tool_lines(run.err);
    EXPECT_NE(run.err.find("invalid character (\\x15) in hexstring"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x15'), std::string::npos);
}
