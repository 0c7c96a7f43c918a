// Damaged inputs through the built binary's update path: a file the PDF
// library has to repair is numbered with a section that lists every object
// anew (no /Prev), so that qpdf, MuPDF and poppler read the output without
// repair; what cannot be numbered faithfully is refused in one line, and
// nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "update_oracle.h"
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

// The catalog's header with its number a hundred spaces before the rest,
// which moves every later object off its entry.
std::string header_words_apart(const std::string& pdf) {
    size_t at = pdf.find("\n1 0 obj");
    if (at == std::string::npos) return "";
    return pdf.substr(0, at + 2) + std::string(100, ' ') + pdf.substr(at + 2);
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

// What a run on a damaged input that it numbers shows.
struct damaged_run {
    std::string dir;     // the run's directory, in.pdf the input
    std::string output;  // in.num.pdf's path
    std::string update;  // what the run appended to the input
};

const std::string listed_anew =
    "in.pdf: 6 bookmarks numbered into in.num.pdf (update appended, listing the damaged "
    "input's objects anew)\n";

// Numbers `pdf`, as in.pdf in a new directory, with the first bookmark left
// out (-s 1): the run succeeds, prints `said`, writes on stderr only its own
// lines and keeps `pdf` whole at the start of its output. False when it does
// not keep it.
bool number_damaged(const std::string& pdf, const std::string& said, damaged_run* result) {
    result->dir = make_temp_dir();
    write_file(result->dir + "/in.pdf", pdf);
    command_run run = run_with_args(result->dir, {"-s", "1", "in.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, said);
    expect_tool_lines(run.err);
    result->output = result->dir + "/in.num.pdf";
    std::string out = read_file(result->output);
    if (out.compare(0, pdf.size(), pdf) != 0) {
        ADD_FAILURE() << "the output does not begin with the input";
        return false;
    }
    result->update = out.substr(pdf.size());
    return true;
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
        {"an object header's words far apart", header_words_apart(pdf), numbered},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.pdf.empty());
        damaged_run run;
        ASSERT_TRUE(number_damaged(r.pdf, listed_anew, &run));
        const std::string& update = run.update;
        EXPECT_EQ(update.substr(update.rfind("trailer")).find("/Prev"), std::string::npos)
            << update;
        EXPECT_EQ(update.find("/Size 2147483647"), std::string::npos) << update;
        EXPECT_EQ(update.find("/XRef"), std::string::npos) << "a stream after tables";
        expect_readers_read(run.output, r.titles);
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

namespace {

// One object of a revision: its text, or none to free it (its next
// generation is `generation`).
struct revision_object {
    long long number;
    long long generation;
    std::string text;
};

// `pdf` with one more revision: the objects, a table and a trailer of /Size
// `size` whose /Prev is `prev`. Where `off_by_one`, the entries and the
// startxref point at the byte after the start of what they name.
std::string add_revision(const std::string& pdf, const std::vector<revision_object>& objects,
                         long long size, long long prev, bool off_by_one) {
    std::string out = pdf, table = "xref\n0 1\n0000000000 65535 f \n";
    long long skew = off_by_one ? 1 : 0;
    for (const revision_object& object : objects) {
        char entry[64];
        long long offset = object.text.empty() ? 0 : static_cast<long long>(out.size()) + skew;
        std::snprintf(entry, sizeof entry, "%lld 1\n%010lld %05lld %c \n", object.number, offset,
                      object.generation, object.text.empty() ? 'f' : 'n');
        table += entry;
        if (object.text.empty()) continue;
        out += std::to_string(object.number) + " " + std::to_string(object.generation) + " obj\n" +
               object.text + "\nendobj\n";
    }
    long long xref = static_cast<long long>(out.size());
    return out + table + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " +
           std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref + skew) + "\n%%EOF\n";
}

// The number and dictionary of the object whose title is `title`.
std::pair<long long, std::string> titled(const std::string& pdf, const std::string& title) {
    std::smatch found;
    std::regex object("\n([0-9]+) 0 obj\n(<<[^\n]*/Title \\(" + title + "\\)[^\n]*>>)\nendobj\n");
    if (!std::regex_search(pdf, found, object)) return {0, ""};
    return {std::stoll(found[1].str()), found[2].str()};
}

// Object `title`'s dictionary, renamed.
revision_object renamed(const std::string& pdf, const std::string& title, const std::string& to) {
    auto [number, text] = titled(pdf, title);
    return {number, 0, std::regex_replace(text, std::regex("\\(" + title + "\\)"), "(" + to + ")")};
}

// A PDF 1.3 file of four revisions after the first, the last two written
// with every offset one byte too large (startxref, their /Prev and their
// entries); a number freed and used again under generation 1 on the way.
std::string off_by_one_revisions() {
    std::string pdf = converted(build_outline_pdf(tree()),
                                "--object-streams=disable --stream-data=uncompress "
                                "--force-version=1.3");
    long long size =
        std::stoll(std::regex_replace(pdf, std::regex("(.|\n)*/Size ([0-9]+)(.|\n)*"), "$2"));
    long long note = size++;
    std::string first =
        add_revision(pdf, {{note, 0, "<< /Note (first) >>"}}, size, last_startxref(pdf), false);
    std::string second = add_revision(first, {renamed(pdf, "Contents", "Preface"), {note, 1, ""}},
                                      size, last_startxref(first), false);
    std::string third = add_revision(
        second, {{note, 1, "<< /Note (second) >>"}, renamed(pdf, "Results", "Findings")}, size,
        last_startxref(second), true);
    return add_revision(third, {renamed(pdf, "Purpose", "Aim")}, size, last_startxref(third), true);
}

// The problems qpdf reports on `path` that it does not report on `input`
// (the file names taken out).
std::vector<std::string> new_qpdf_problems(const std::string& input, const std::string& path) {
    auto problems = [](const std::string& file) {
        std::vector<std::string> lines;
        for (std::string line : qpdf_check(file, false)) {
            size_t at = line.find(file);
            if (at != std::string::npos) line.erase(at, file.size());
            lines.push_back(line);
        }
        return lines;
    };
    std::vector<std::string> before = problems(input), news;
    for (const std::string& line : problems(path))
        if (std::find(before.begin(), before.end(), line) == before.end()) news.push_back(line);
    return news;
}

// The sample tree in today's plain layout with an /Info dictionary, as qpdf writes it
// with `args`.
std::string with_info(const std::string& args) {
    std::string pdf = plain();
    long long size =
        std::stoll(std::regex_replace(pdf, std::regex("(.|\n)*/Size ([0-9]+)(.|\n)*"), "$2"));
    std::string out = pdf + std::to_string(size) + " 0 obj\n<< /Producer (fixture) >>\nendobj\n";
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    long long xref = static_cast<long long>(out.size());
    out += "xref\n" + std::to_string(size) + " 1\n" + entry + "trailer\n<< /Size " +
           std::to_string(size + 1) + " /Root 1 0 R /Info " + std::to_string(size) + " 0 R /Prev " +
           std::to_string(last_startxref(pdf)) + " >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return converted(out, args);
}

// The entry of object `number` in the first table of `pdf`, as written.
std::string table_entry(const std::string& pdf, long long number) {
    size_t at = pdf.find("xref\n0 ");
    return pdf.substr(pdf.find('\n', at + 5) + 1 + static_cast<size_t>(number) * 20, 20);
}

std::string replaced(std::string pdf, const std::string& from, const std::string& to) {
    size_t at = pdf.find(from);
    if (at == std::string::npos) return "";
    return pdf.replace(at, from.size(), to);
}

// The /Info dictionary's number.
long long info_number(const std::string& pdf) {
    return std::stoll(
        std::regex_replace(pdf, std::regex("(.|\n)*/Info ([0-9]+) 0 R(.|\n)*"), "$2"));
}

// A table entry past the end of the file, for an object only other readers read.
std::string entry_past_the_end() {
    std::string pdf = with_info("--object-streams=disable --stream-data=uncompress");
    std::string entry = table_entry(pdf, info_number(pdf));
    return replaced(pdf, entry, "0000099" + entry.substr(7));
}

// A hybrid file (a table whose trailer names a cross-reference stream,
// which lists an object stream holding a renamed bookmark) whose first
// table's entry for the /Info dictionary lands on the catalog.
std::string hybrid_entry_on_another_object() {
    std::string base = with_info("--object-streams=disable --stream-data=uncompress");
    base = replaced(base, table_entry(base, info_number(base)), table_entry(base, 1));
    base = "%PDF-1.5" + base.substr(8);
    auto [number, generation, item] = renamed(base, "Results", "Findings");
    std::string members = std::to_string(number) + " 0 ";
    std::string out = base;
    long long objstm = static_cast<long long>(out.size());
    out += "50 0 obj\n<< /Type /ObjStm /N 1 /First " + std::to_string(members.size()) +
           " /Length " + std::to_string(members.size() + item.size()) + " >>\nstream\n" + members +
           item + "\nendstream\nendobj\n";
    long long stream = static_cast<long long>(out.size());
    std::string row("\x02\x00\x00\x00\x32\x00\x00", 7);
    out += "51 0 obj\n<< /Type /XRef /Size 52 /W [ 1 4 2 ] /Index [ " + std::to_string(number) +
           " 1 ] /Length 7 >>\nstream\n" + row + "\nendstream\nendobj\n";
    long long table = static_cast<long long>(out.size());
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010lld 00000 n\r\n%010lld 00000 n\r\n", objstm,
                  stream);
    return out + "xref\n50 2\n" + entries + "trailer\n<< /Size 52 /Root 1 0 R /Info " +
           std::to_string(info_number(base)) + " 0 R /Prev " +
           std::to_string(last_startxref(base)) + " /XRefStm " + std::to_string(stream) +
           " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
}

// An object stream whose header names, in the place of the /Info dictionary,
// a number the file does not hold.
std::string stream_header_on_another_number() {
    std::string pdf = with_info("--object-streams=generate --stream-data=uncompress");
    std::string info = std::to_string(info_number(pdf));
    std::smatch pair;
    if (!std::regex_search(pdf, pair, std::regex(" " + info + " ([0-9]+)[ \n]"))) return "";
    return replaced(pdf, pair[0].str(),
                    " 9" + info.substr(1) + " " + pair[1].str() + pair[0].str().back());
}

}  // namespace

TEST(e2e_damaged, revisions_whose_offsets_are_one_byte_too_large_are_listed_anew) {
    std::string pdf = off_by_one_revisions();
    ASSERT_FALSE(pdf.empty());
    damaged_run run;
    ASSERT_TRUE(number_damaged(pdf, listed_anew, &run));
    EXPECT_EQ(check_update_section(pdf, run.update), "");
    expect_readers_read(run.output, {"Preface", "1 Introduction", "1.1 Aim", "1.2 Scope",
                                     "2 Method", "2.1 Data", "3 Findings"});
}

TEST(e2e_damaged, every_offset_of_a_full_section_is_its_objects_first_byte) {
    // Every entry one byte early, on the line end before its object, and a
    // /Size no reader takes: the library reads the objects where the entries
    // point, and the section lists them where they start.
    std::string table = plain();
    std::regex entry("([0-9]{10}) 00000 n");
    std::string fixed;
    auto it = std::sregex_iterator(table.begin(), table.end(), entry);
    size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
        long long offset = std::stoll((*it)[1].str());
        char text[32];
        std::snprintf(text, sizeof text, "%010lld 00000 n", offset - 1);
        fixed += table.substr(last, static_cast<size_t>(it->position()) - last) + text;
        last = static_cast<size_t>(it->position() + it->length());
    }
    fixed += table.substr(last);
    fixed = absurd_size(fixed);
    damaged_run run;
    ASSERT_TRUE(number_damaged(fixed, listed_anew, &run));
    EXPECT_EQ(check_update_section(fixed, run.update), "");
    expect_readers_read(run.output, numbered);
}

TEST(e2e_damaged, an_entry_that_leads_elsewhere_makes_the_section_full) {
    struct row {
        const char* name;
        std::string pdf;
        std::vector<std::string> titles;
    };
    std::vector<std::string> findings = numbered;
    findings.back() = "3 Findings";
    std::vector<row> rows = {
        {"a table entry past the end", entry_past_the_end(), numbered},
        {"a table entry on another object, in a hybrid file", hybrid_entry_on_another_object(),
         findings},
        {"an object stream whose header names another number", stream_header_on_another_number(),
         numbered},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.pdf.empty());
        damaged_run run;
        ASSERT_TRUE(number_damaged(r.pdf, listed_anew, &run));
        const std::string& path = run.output;
        EXPECT_EQ(check_update_section(r.pdf, run.update), "");
        EXPECT_EQ(new_qpdf_problems(run.dir + "/in.pdf", path), std::vector<std::string>{});
        std::vector<std::string> mutool = mutool_outline(path);
        EXPECT_EQ(titles_of(mutool), r.titles);
        EXPECT_EQ(qpdf_outline(path), mutool);
        std::string output;
        EXPECT_EQ(run_command("pdfinfo " + shell_quoted(path) + " 2>&1 >/dev/null", &output), 0);
        EXPECT_EQ(output, "") << "pdfinfo";
    }
}

TEST(e2e_damaged, an_entry_in_use_at_offset_zero_is_an_unused_number) {
    // Some writers mark an unused number so; readers take it for null
    // without repairing the file, and the update keeps /Prev.
    std::string pdf = with_info("--object-streams=disable --stream-data=uncompress");
    std::string entry = table_entry(pdf, info_number(pdf));
    pdf = replaced(pdf, entry, "0000000000" + entry.substr(10));
    ASSERT_FALSE(pdf.empty());
    damaged_run run;
    ASSERT_TRUE(number_damaged(
        pdf, "in.pdf: 6 bookmarks numbered into in.num.pdf (update appended)\n", &run));
    EXPECT_NE(run.update.find("/Prev"), std::string::npos) << run.update;
    EXPECT_EQ(check_update_section(pdf, run.update), "");
    EXPECT_EQ(new_qpdf_problems(run.dir + "/in.pdf", run.output), std::vector<std::string>{});
    EXPECT_EQ(titles_of(mutool_outline(run.output)), numbered);
}
