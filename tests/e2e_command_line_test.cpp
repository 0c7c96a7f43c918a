// The command line, as a script meets it: arguments in, lines on stdout and
// stderr, a status and the files left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

// Nine titles on two levels, the count that numbered_line() takes as its default. The expected
// listings and summaries below spell out these titles, so a change here has to be carried into
// them as well.
const std::vector<fixture_bookmark> report_outline = {
    {lit("Contents"), {}},
    {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}, false}}},
    {lit("Method"), {{lit("Data"), {}}}},
    {lit("Results"), {}},
    {lit("Glossary"), {{lit("Terms"), {}}}},
};

// A catalog and an empty page tree with no /Outlines entry, which is what the tool answers with
// "no bookmarks found".
std::string plain_document() {
    return build_pdf({{1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 2 0 R ", ">> "})},
                      {2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})}});
}

// A directory with the files the cases name: two good files, one whose name
// starts with "-", one without an outline and a subdirectory.
std::string case_dir() {
    // Each call makes a fresh directory, so one row's outputs cannot show up in the next row's
    // listing.
    std::string dir = make_temp_dir();
    std::string pdf = build_outline_pdf(report_outline);
    // The three files hold the same bytes. with_deltas() depends on this: it measures growth
    // against doc.pdf even where the input was two.pdf or -dash.pdf.
    for (const char* name : {"doc.pdf", "two.pdf", "-dash.pdf"}) write_file(dir + "/" + name, pdf);
    write_file(dir + "/none.pdf", plain_document());
    ::mkdir((dir + "/sub").c_str(), 0755);
    return dir;
}

// Kept in byte order, "-" before the letters, because it is compared as it stands with what
// list_dir() returns. A file added to case_dir() needs an entry here.
const std::vector<std::string> case_files = {"-dash.pdf", "doc.pdf", "none.pdf", "sub", "two.pdf"};

// `files` with `added` among them, sorted.
std::vector<std::string> with(std::vector<std::string> added) {
    // Works on a copy, then sorts, since new names fall between old ones: "doc.num.pdf" goes
    // before "doc.pdf" because "n" sorts before "p".
    std::vector<std::string> all = case_files;
    all.insert(all.end(), added.begin(), added.end());
    std::sort(all.begin(), all.end());
    return all;
}

// "{NAME}" in `text` replaced by how many bytes larger the file NAME is
// than doc.pdf.
std::string with_deltas(std::string text, const std::string& dir) {
    // Reads files from disk, so it has to run after the tool has written them. The sizes are
    // signed, so an output smaller than doc.pdf gives a negative number and not a huge one.
    long long base = static_cast<long long>(read_file(dir + "/doc.pdf").size());
    // The search starts over from the front after each replacement. It ends because the number put
    // in holds no brace. Each "{" in the text needs its "}".
    for (size_t at; (at = text.find('{')) != std::string::npos;) {
        size_t end = text.find('}', at);
        std::string name = text.substr(at + 1, end - at - 1);
        long long size = static_cast<long long>(read_file(dir + "/" + name).size());
        // If doc.pdf had 1000 bytes and doc.num.pdf 1400, "{doc.num.pdf} bytes larger" would
        // become "400 bytes larger".
        text.replace(at, end - at + 1, std::to_string(size - base));
    }
    return text;
}

const char* usage_hint = "Try 'number-bookmarks --help' for more information.\n";

// The two lines on stderr that go with status 2: the error itself, then the pointer to --help.
std::string usage(const std::string& error) {
    return "number-bookmarks: " + error + "\n" + usage_hint;
}

// Leaves "{OUT}" in the line for with_deltas() to fill in once the output exists, so no row has to
// fix a byte count. The wording is that of the in-place rewrite and of a plural count; cases with
// an appended update or a single bookmark write their line out.
std::string numbered_line(const std::string& in, const std::string& out, int count = 9) {
    return in + ": " + std::to_string(count) + " bookmarks numbered into " + out +
           " (rewritten in place, {" + out + "} bytes larger)\n";
}

// In the notation of outline_summary(): siblings are parted by semicolons and children stand in
// square brackets after their parent. Closed parents show curly braces instead, as in `closed`
// below.
const std::string all_numbered =
    "1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope]; 3 Method [3.1 Data]; 4 Results; "
    "5 Glossary [5.1 Terms]";

TEST(e2e_command_line, argument_cases) {
    struct row {
        const char* name;
        std::vector<std::string> args;
        // 0 when the run did what was asked, 1 when at least one file failed, 2 when the arguments
        // themselves were wrong. In the rows with 2 nothing is printed on stdout and no file is
        // made.
        int status;
        std::string out;  // "{FILE}": that output's growth over the input
        std::string err;
        // The whole listing of the directory after the run, not just the new names. It does not
        // look into sub, so the row that writes sub/out.pdf still expects plain case_files.
        std::vector<std::string> files;
        // Empty when the row has no output to read back; `view` is then not looked at.
        std::string checked;  // the output the reader checks, with `view`
        std::string view;
    };
    // "- " marks a title with children and two spaces one without. A section is indented by two
    // more, so "2.1 Purpose" has four spaces before it.
    const std::string listing =
        "  1 Contents\n- 2 Introduction\n    2.1 Purpose\n    2.2 Scope\n- 3 Method\n"
        "    3.1 Data\n  4 Results\n- 5 Glossary\n    5.1 Terms\n";
    // Skipping one leaves "Contents" without a number and starts the count at "Introduction". Only
    // eight titles are then numbered, hence the 8 passed to numbered_line() in these rows.
    const std::string skipped =
        "Contents; 1 Introduction [1.1 Purpose; 1.2 Scope]; 2 Method [2.1 Data]; 3 Results; "
        "4 Glossary [4.1 Terms]";
    // After two numbered chapters the rest take letters, and their sections follow: "Method" is A
    // and "Data" A.1. Lettered titles still count as numbered, so the total stays nine. With -s 1
    // as well, the two are counted from the first chapter not skipped, so "Results" becomes A.
    const std::string annexes =
        "1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope]; A Method [A.1 Data]; B Results; "
        "C Glossary [C.1 Terms]";
    const std::string closed =
        "1 Contents; 2 Introduction {2.1 Purpose; 2.2 Scope}; 3 Method {3.1 Data}; 4 Results; "
        "5 Glossary {5.1 Terms}";
    // The rows also pin down how arguments are read. Options may follow file names, as in "doc.pdf
    // -V". A value option takes the next argument even if it starts with a dash, so "-s -1"
    // complains about the value and not about an option "-1". 4294967296 is 2 to the 32nd, one
    // more than 32 unsigned bits hold, and has to be refused rather than wrap to 0. A file that
    // fails does not keep the others on the line from being numbered.
    const row rows[] = {
        {"one file",
         {"doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         all_numbered},
        {"two files",
         {"doc.pdf", "two.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf") + numbered_line("two.pdf", "two.num.pdf"),
         "",
         with({"doc.num.pdf", "two.num.pdf"}),
         "two.num.pdf",
         all_numbered},
        {"-c",
         {"-c", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         closed},
        {"--close and -q together as -cq",
         {"-cq", "doc.pdf"},
         0,
         "",
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         closed},
        {"--quiet", {"--quiet", "doc.pdf"}, 0, "", "", with({"doc.num.pdf"}), "", ""},
        {"-s 1",
         {"-s", "1", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf", 8),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         skipped},
        {"-s1",
         {"-s1", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf", 8),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         skipped},
        {"--skip=1",
         {"--skip=1", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf", 8),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         skipped},
        {"--skip 1",
         {"--skip", "1", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf", 8),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         skipped},
        {"-a 2",
         {"-a", "2", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         annexes},
        {"--annexes-after=2",
         {"--annexes-after=2", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         annexes},
        {"-a 0: no annexes",
         {"-a", "0", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         all_numbered},
        {"-o",
         {"-o", "out.pdf", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "out.pdf"),
         "",
         with({"out.pdf"}),
         "out.pdf",
         all_numbered},
        {"--output=",
         {"--output=sub/out.pdf", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "sub/out.pdf"),
         "",
         case_files,
         "sub/out.pdf",
         all_numbered},
        {"-l", {"-l", "doc.pdf"}, 0, listing, "", case_files, "", ""},
        {"--list of two files",
         {"-l", "doc.pdf", "two.pdf"},
         0,
         "doc.pdf:\n" + listing + "two.pdf:\n" + listing,
         "",
         case_files,
         "",
         ""},
        {"--list with -s and -a",
         {"--list", "-s", "1", "-a", "2", "doc.pdf"},
         0,
         "  Contents\n- 1 Introduction\n    1.1 Purpose\n    1.2 Scope\n- 2 Method\n"
         "    2.1 Data\n  A Results\n- B Glossary\n    B.1 Terms\n",
         "",
         case_files,
         "",
         ""},
        {"-f on a file not numbered",
         {"-f", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         all_numbered},
        {"--renumber on a file not numbered",
         {"--renumber", "doc.pdf"},
         0,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         all_numbered},
        {"--append",
         {"--append", "doc.pdf"},
         0,
         "doc.pdf: 9 bookmarks numbered into doc.num.pdf (update appended)\n",
         "",
         with({"doc.num.pdf"}),
         "doc.num.pdf",
         all_numbered},
        {"-- before a name with a dash",
         {"--", "-dash.pdf"},
         0,
         numbered_line("-dash.pdf", "-dash.num.pdf"),
         "",
         with({"-dash.num.pdf"}),
         "-dash.num.pdf",
         all_numbered},
        {"a missing file among good ones",
         {"doc.pdf", "missing.pdf", "two.pdf"},
         1,
         numbered_line("doc.pdf", "doc.num.pdf") + numbered_line("two.pdf", "two.num.pdf"),
         "number-bookmarks: missing.pdf: No such file or directory\n",
         with({"doc.num.pdf", "two.num.pdf"}),
         "",
         ""},
        {"a directory",
         {"sub"},
         1,
         "",
         "number-bookmarks: sub: Is a directory\n",
         case_files,
         "",
         ""},
        {"no outline",
         {"none.pdf", "doc.pdf"},
         1,
         numbered_line("doc.pdf", "doc.num.pdf"),
         "number-bookmarks: none.pdf: no bookmarks found\n",
         with({"doc.num.pdf"}),
         "",
         ""},
        {"the output a directory",
         {"-o", "sub", "doc.pdf"},
         1,
         "",
         "number-bookmarks: doc.pdf: cannot create sub: Is a directory\n",
         case_files,
         "",
         ""},
        {"the output is the input",
         {"-o", "doc.pdf", "doc.pdf"},
         1,
         "",
         "number-bookmarks: doc.pdf: the output doc.pdf is the input itself\n",
         case_files,
         "",
         ""},
        {"a name with a dash, no --",
         {"-dash.pdf"},
         2,
         "",
         usage("invalid option '-d'"),
         case_files,
         "",
         ""},
        {"unknown long option",
         {"--bogus", "doc.pdf"},
         2,
         "",
         usage("unrecognized option '--bogus'"),
         case_files,
         "",
         ""},
        {"unknown short option",
         {"-x", "doc.pdf"},
         2,
         "",
         usage("invalid option '-x'"),
         case_files,
         "",
         ""},
        {"missing value",
         {"doc.pdf", "--skip"},
         2,
         "",
         usage("option '--skip' requires a value"),
         case_files,
         "",
         ""},
        {"missing short value",
         {"doc.pdf", "-a"},
         2,
         "",
         usage("option '-a' requires a value"),
         case_files,
         "",
         ""},
        {"non-numeric value",
         {"-s", "abc", "doc.pdf"},
         2,
         "",
         usage("invalid value 'abc' for -s: a whole number from 0 up is needed"),
         case_files,
         "",
         ""},
        {"number with a tail",
         {"--annexes-after=3x", "doc.pdf"},
         2,
         "",
         usage("invalid value '3x' for --annexes-after: a whole number from 0 up is needed"),
         case_files,
         "",
         ""},
        {"negative value",
         {"--skip=-1", "doc.pdf"},
         2,
         "",
         usage("invalid value '-1' for --skip: a whole number from 0 up is needed"),
         case_files,
         "",
         ""},
        {"negative value after a space",
         {"-s", "-1", "doc.pdf"},
         2,
         "",
         usage("invalid value '-1' for -s: a whole number from 0 up is needed"),
         case_files,
         "",
         ""},
        {"too large a value",
         {"-s", "4294967296", "doc.pdf"},
         2,
         "",
         usage("invalid value '4294967296' for -s: a whole number from 0 up is needed"),
         case_files,
         "",
         ""},
        {"a value for a flag",
         {"--list=yes", "doc.pdf"},
         2,
         "",
         usage("option '--list' doesn't allow a value"),
         case_files,
         "",
         ""},
        {"-o with two files",
         {"-o", "x.pdf", "doc.pdf", "two.pdf"},
         2,
         "",
         usage("--output names one output, for one file only"),
         case_files,
         "",
         ""},
        {"options and no file", {"-c"}, 2, "", usage("no file given"), case_files, "", ""},
        {"--version", {"--version"}, 0, "number-bookmarks 1.0.0\n", "", case_files, "", ""},
        {"-V among files",
         {"doc.pdf", "-V"},
         0,
         "number-bookmarks 1.0.0\n",
         "",
         case_files,
         "",
         ""},
    };
    for (const row& r : rows) {
        // Names the row in a failure message, as the checks below are shared by the whole table.
        SCOPED_TRACE(r.name);
        std::string dir = case_dir();
        command_run run = run_with_args(dir, r.args);
        EXPECT_EQ(run.status, r.status);
        // The placeholders are filled in only here, after the run, when the outputs they name can
        // be measured.
        EXPECT_EQ(run.out, with_deltas(r.out, dir));
        EXPECT_EQ(run.err, r.err);
        // Equality on the full listing catches a stray file left behind as well as a missing
        // output, and shows that a refused run wrote nothing.
        EXPECT_EQ(list_dir(dir), r.files);
        // The input has to come through unchanged, also where -o names doc.pdf itself. It is
        // compared with a newly built copy, so nothing has to be saved before the run.
        EXPECT_EQ(read_file(dir + "/doc.pdf"), build_outline_pdf(report_outline));
        if (!r.checked.empty()) {
            std::string path = dir + "/" + r.checked;
            // Compared with the input's own problems and not with an empty result, so whatever
            // qpdf finds in the fixture itself does not count against the tool.
            EXPECT_EQ(qpdf_problems(path, true), qpdf_problems(dir + "/doc.pdf", true));
            std::vector<read_back_item> items;
            // A fatal check: if the outline cannot be read the test stops here, and the rows after
            // this one are not run.
            ASSERT_TRUE(read_outline(path, &items));
            EXPECT_EQ(outline_summary(items), r.view);
        }
    }
}

TEST(e2e_command_line, help_is_short_and_the_manual_page_clean) {
    std::string dir = make_temp_dir();
    for (const char* flag : {"-h", "--help"}) {
        // There is no doc.pdf in this directory, so status 0 also shows that the help option wins
        // before a file is opened.
        command_run run = run_with_args(dir, {flag, "doc.pdf"});
        EXPECT_EQ(run.status, 0);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "begins with" test.
        EXPECT_EQ(run.out.rfind("Usage: number-bookmarks [OPTION]... FILE...\n", 0), 0u);
        EXPECT_LT(std::count(run.out.begin(), run.out.end(), '\n'), 40);
    }
    // The macro has to expand to a string literal, since it is joined to the path by the
    // preprocessor's neighbouring-literal rule.
    std::string page = NB_SOURCE_DIR "/doc/number-bookmarks.1";
    std::string source = read_file(page);
    // Every long option of --help is documented in the manual page.
    std::string help = run_with_args(dir, {"--help"}).out;
    // Walks from one "--" to the next. If an option ends the text, `end` is npos, the next search
    // from there finds nothing and the loop stops.
    for (size_t at = 0; (at = help.find("--", at)) != std::string::npos;) {
        size_t end = help.find_first_of("= \n'", at);
        std::string option = help.substr(at, end - at);
        std::string escaped;
        // The page's source writes a dash as a backslash and a dash, so "--skip" has to be looked
        // for as "\-\-skip".
        for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(source.find(escaped), std::string::npos) << option;
        at = end;
    }
    std::string output;
    // The order of the redirections matters: stderr is first sent to where stdout goes, then
    // stdout alone is dropped. What is captured is therefore groff's warnings, which -ww turns on
    // in full, without the formatted page.
    int status =
        run_command("groff -man -Tutf8 -ww " + shell_quoted(page) + " 2>&1 >/dev/null", &output);
    // 127 is the shell's status for a command it cannot find. The skip comes after the option
    // checks, so those still count on a machine without groff.
    if (status == 127) GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "");
}

TEST(e2e_command_line, install_puts_the_tool_and_its_page_in_place) {
    std::string prefix = make_temp_dir();
    std::string output;
    // Installs from the build directory into a temporary prefix, so the system is not touched. The
    // build has to be finished before this test runs.
    int status = run_command(
        "cmake --install " + shell_quoted(NB_BUILD_DIR) + " --prefix " + shell_quoted(prefix),
        &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(file_exists(prefix + "/bin/number-bookmarks"));
    EXPECT_EQ(read_file(prefix + "/share/man/man1/number-bookmarks.1"),
              read_file(NB_SOURCE_DIR "/doc/number-bookmarks.1"));
    // Runs the installed copy, not the one in the build directory, so a binary that works only
    // where it was built would fail here.
    EXPECT_EQ(run_command(shell_quoted(prefix + "/bin/number-bookmarks") + " --version", &output),
              0);
    EXPECT_EQ(output, "number-bookmarks 1.0.0\n");
}

}  // namespace

namespace {

// A title as a UTF-16BE hex string.
std::string utf16_hex(const std::string& ascii) {
    // FEFF is the byte order mark for big-endian units. For ASCII the high byte is 00, so "Aim"
    // becomes <FEFF00410069006D>. Characters beyond ASCII would come out wrong.
    std::string out = "<FEFF";
    const char* digits = "0123456789ABCDEF";
    for (char c : ascii) {
        out += "00";
        // The cast keeps the shift from giving a negative index where char is signed.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// One byte for each character and no mark in front: "Aim" becomes <41696d>. The digits are lower
// case here and upper case in the UTF-16 helpers, so both spellings of hex are read.
std::string pdfdoc_hex(const std::string& ascii) {
    std::string out = "<";
    const char* digits = "0123456789abcdef";
    for (char c : ascii) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// The titles, as qpdf reads them, of `path`.
std::string titles_of(const std::string& path) {
    std::vector<read_back_item> items;
    // A text no expected outline equals, so an unreadable file shows up as an ordinary mismatch in
    // the caller's comparison and the test goes on.
    if (!read_outline(path, &items)) return "(unreadable)";
    return outline_summary(items);
}

// An outline of two chapters with one section each, in one encoding.
std::vector<fixture_bookmark> two_chapters(std::string (*title)(const std::string&),
                                           const std::vector<std::string>& t) {
    // Takes four titles in reading order: chapter, its section, chapter, its section. `title`
    // turns each into a complete PDF string, delimiters included.
    return {{title(t[0]), {{title(t[1]), {}}}}, {title(t[2]), {{title(t[3]), {}}}}};
}

// Gives lit() the signature that the table of encodings stores as a function pointer.
std::string literal(const std::string& text) { return lit(text); }
// The three octal escapes are the bytes EF BB BF, the mark that makes a PDF text string UTF-8.
std::string utf8_literal(const std::string& text) { return lit("\357\273\277" + text); }
// UTF-16BE units written as raw bytes after a raw mark, as many writers store them.
std::string raw_utf16_literal(const std::string& text) {
    std::string out = "(\xFE\xFF";
    // The zero byte is built with a count, because as a C string it would end at once and add
    // nothing. Parentheses and backslashes are not escaped, so titles passed here must not contain
    // them.
    for (char c : text) out += std::string(1, '\0') + c;
    return out + ")";
}
// The doubled backslashes put the escapes themselves into the PDF, for its reader to decode. \000
// is written with its full three digits because a digit may follow: in "\0001" the reader takes
// three, then a plain "1".
std::string utf16_literal(const std::string& text) {
    std::string out = "(\\376\\377";
    for (char c : text) out += std::string("\\000") + (c == '(' || c == ')' ? "\\" : "") + c;
    return out + ")";
}
// UTF-16LE, which some writers make: the low byte of each unit first.
std::string utf16le_hex(const std::string& ascii) {
    // The mark is reversed too, FFFE, and "A" becomes 4100.
    std::string out = "<FFFE";
    const char* digits = "0123456789ABCDEF";
    for (char c : ascii) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[c & 15];
        out += "00";
    }
    return out + ">";
}
std::string utf16le_literal(const std::string& text) {
    std::string out = "(\\377\\376";
    // The escaping backslash belongs right before the character's own byte, so it comes first and
    // the zero byte last.
    for (char c : text) out += (c == '(' || c == ')' ? "\\" : "") + std::string(1, c) + "\\000";
    return out + ")";
}
std::string raw_utf16le_literal(const std::string& text) {
    std::string out = "(\xFF\xFE";
    // Adds the zero as a single char, which std::string keeps; an empty-looking literal would be
    // dropped.
    for (char c : text) out += std::string(1, c) + '\0';
    return out + ")";
}

TEST(e2e_command_line, numbered_titles_in_every_encoding) {
    struct encoding {
        const char* name;
        std::string (*title)(const std::string&);
    };
    const encoding encodings[] = {
        {"PDFDocEncoding", literal},
        {"escaped bytes", octal_literal},
        {"hex bytes", pdfdoc_hex},
        {"UTF-16BE hex", utf16_hex},
        {"UTF-16BE literal", utf16_literal},
        {"UTF-16BE raw literal", raw_utf16_literal},
        {"UTF-16LE hex", utf16le_hex},
        {"UTF-16LE literal", utf16le_literal},
        {"UTF-16LE raw literal", raw_utf16le_literal},
        {"UTF-8", utf8_literal},
    };
    // The four differ in form on purpose: a bare number, a dotted one, one with a full stop and
    // one followed by a tab. The message below expects them to be recognized as "4 of 4".
    const std::vector<std::string> numbered = {"1 Intro", "1.1 Aim", "2. Method", "2.1\tData"};
    const std::vector<std::string> plain = {"Intro", "Aim", "Method", "Data"};
    const std::string renumbered = "1 Intro [1.1 Aim]; 2 Method [2.1 Data]";
    for (const encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/n.pdf", build_outline_pdf(two_chapters(e.title, numbered)));
        write_file(dir + "/p.pdf", build_outline_pdf(two_chapters(e.title, plain)));
        // n.pdf is refused and p.pdf numbered in the same run, so the status is 1 although one
        // output was written.
        command_run refused = run_with_args(dir, {"n.pdf", "p.pdf"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err,
                  "number-bookmarks: n.pdf: already numbered (4 of 4 titles begin with a number); "
                  "--renumber replaces the numbers, --strip takes them away, --force numbers "
                  "them again\n");
        // No n.num.pdf: the refusal leaves nothing behind.
        EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"n.pdf", "p.num.pdf", "p.pdf"}));
        command_run again = run_with_args(dir, {"--renumber", "-o", "r.pdf", "n.pdf"});
        EXPECT_EQ(again.status, 0) << again.err;
        command_run listed = run_with_args(dir, {"--renumber", "--list", "n.pdf"});
        EXPECT_EQ(listed.out, "- 1 Intro\n    1.1 Aim\n- 2 Method\n    2.1 Data\n");
        command_run forced = run_with_args(dir, {"-f", "-o", "f.pdf", "n.pdf"});
        EXPECT_EQ(forced.status, 0) << forced.err;
        // Numbering plain titles and renumbering numbered ones have to end in the same outline,
        // whatever the encoding.
        EXPECT_EQ(titles_of(dir + "/p.num.pdf"), renumbered);
        EXPECT_EQ(titles_of(dir + "/r.pdf"), renumbered);
        EXPECT_EQ(qpdf_problems(dir + "/r.pdf", true), qpdf_problems(dir + "/n.pdf", true));
        // --force puts the new number before the old title as it stands, so "2. Method" becomes "2
        // 2. Method" and the tab before "Data" is kept.
        EXPECT_EQ(titles_of(dir + "/f.pdf"),
                  "1 1 Intro [1.1 1.1 Aim]; 2 2. Method [2.1 2.1\tData]");
    }
}

TEST(e2e_command_line, a_year_or_a_letter_alone_is_not_a_number) {
    struct row {
        const char* name;
        std::vector<fixture_bookmark> outline;
        int status;
        std::string titles;      // after a plain run, when it writes
        std::string renumbered;  // after --renumber
    };
    // One doubtful title does not stop a plain run, even as one of two or the only one; two out of
    // four do. --renumber is bolder and takes the year or letter off a chapter, but leaves "2001"
    // in the section, which becomes "1.1 2001 Results".
    const row rows[] = {
        {"a year among chapters",
         {{lit("Intro"), {}}, {lit("2001 Results"), {}}, {lit("Outlook"), {}}},
         0,
         "1 Intro; 2 2001 Results; 3 Outlook",
         "1 Intro; 2 Results; 3 Outlook"},
        {"a one-letter word",
         {{lit("A Survey"), {}}, {lit("Methods"), {}}},
         0,
         "1 A Survey; 2 Methods",
         "1 Survey; 2 Methods"},
        {"one title alone", {{lit("2001 Results"), {}}}, 0, "1 2001 Results", "1 Results"},
        {"a year and a letter: half",
         {{lit("2001 Results"), {}},
          {lit("A Survey"), {}},
          {lit("Methods"), {}},
          {lit("Outlook"), {}}},
         1,
         "",
         "1 Results; 2 Survey; 3 Methods; 4 Outlook"},
        {"a year in a section is not a section number",
         {{lit("1 Intro"), {{lit("2001 Results"), {}}}}, {lit("2 Outlook"), {}}},
         1,
         "",
         "1 Intro [1.1 2001 Results]; 2 Outlook"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", build_outline_pdf(r.outline));
        command_run plain = run_with_args(dir, {"doc.pdf"});
        EXPECT_EQ(plain.status, r.status) << plain.err;
        // The output exists exactly when the run succeeded, so a refusal that still left a file
        // would fail here.
        EXPECT_EQ(file_exists(dir + "/doc.num.pdf"), r.status == 0);
        if (r.status == 0) {
            EXPECT_EQ(titles_of(dir + "/doc.num.pdf"), r.titles);
        }
        command_run again = run_with_args(dir, {"--renumber", "-o", "r.pdf", "doc.pdf"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(titles_of(dir + "/r.pdf"), r.renumbered);
    }
}

}  // namespace

namespace {

TEST(e2e_command_line, writes_the_dialogues_bytes) {
    struct row {
        const char* answers;
        std::vector<std::string> args;
    };
    // After the file name the dialogue asks three things: whether to close the bookmarks, how many
    // to skip, and after how many the annexes start. Each row pairs those answers with the options
    // that mean the same.
    const row rows[] = {
        {"n\n0\n0\n", {"doc.pdf"}},
        {"n\n1\n3\n", {"-s", "1", "-a", "3", "doc.pdf"}},
        {"n\n2\n1\n", {"--skip=2", "--annexes-after=1", "doc.pdf"}},
    };
    // The input is linearized here, unlike in the table of argument cases, so the two fronts are
    // also compared on that layout.
    outline_fixture_options linearized;
    linearized.file.linearized = true;
    for (const row& r : rows) {
        SCOPED_TRACE(r.answers);
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", build_outline_pdf(report_outline, linearized));
        ASSERT_EQ(run_tool(dir, std::string("doc.pdf\n") + r.answers).status, 0);
        // Kept in memory and then removed from disk, because the second run writes to the same
        // name. A leftover would otherwise compare equal to itself.
        std::string by_dialogue = read_file(dir + "/doc.num.pdf");
        ::unlink((dir + "/doc.num.pdf").c_str());
        ASSERT_EQ(run_with_args(dir, r.args).status, 0);
        EXPECT_EQ(read_file(dir + "/doc.num.pdf"), by_dialogue);
    }
}

// Closing every bookmark. The command line's -c writes the counts a viewer
// reads as all closed, on both paths: the root's the top-level items, each
// closed item's minus its children. The dialogue's "y" negates each count as
// read, the root's included, as it always has.
TEST(e2e_command_line, closing_all_counts_by_front) {
    // Only the root and "3 Method" differ between the fronts. The sample has twelve titles, five
    // of them at the top, and "3 Method" has two children and two grandchildren. Negating the
    // counts as read gives -12 and -4; counting only direct children gives 5 and -2.
    auto counts = [](const char* root, const char* method) {
        return std::string("root=") + root +
               "; 1 Contents=0; 2 Introduction=-2; 2.1 Purpose=0; 2.2 Scope=0; 3 Method=" + method +
               "; 3.1 Data=-2; 3.1.1 Sources=0; 3.1.2 Cleaning=0; 3.2 Analysis=0; 4 Results=0; "
               "5 Glossary=-1; 5.1 Terms=0";
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", read_file(NB_SOURCE_DIR "/examples/sample.pdf"));
    ASSERT_EQ(run_tool(dir, "doc.pdf\ny\n0\n0\n").status, 0);
    EXPECT_EQ(outline_counts(dir + "/doc.num.pdf"), counts("-12", "-4"));
    // The first label is only for the trace; the second is also the option passed. Both passes
    // write out.pdf, so the second has to replace the first one's file.
    for (const char* path : {"in place", "--append"}) {
        SCOPED_TRACE(path);
        std::vector<std::string> args = {"-c", "-o", "out.pdf", "doc.pdf"};
        if (std::string(path) == "--append") args.insert(args.begin(), path);
        command_run run = run_with_args(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(outline_counts(dir + "/out.pdf"), counts("5", "-2"));
        EXPECT_EQ(qpdf_problems(dir + "/out.pdf", true), qpdf_problems(dir + "/doc.pdf", true));
        // MuPDF reads both as the same outline, every bookmark closed.
        std::string by_mutool, dialogue_by_mutool;
        // Needs mutool on the path: there is no skip as for groff, so the test fails without it.
        ASSERT_EQ(
            run_command("mutool show " + shell_quoted(dir + "/out.pdf") + " outline", &by_mutool),
            0);
        ASSERT_EQ(run_command("mutool show " + shell_quoted(dir + "/doc.num.pdf") + " outline",
                              &dialogue_by_mutool),
                  0);
        EXPECT_EQ(by_mutool, dialogue_by_mutool);
        // mutool puts "+" before a closed title with children. Without this check, two outlines
        // that were both open would pass as equal.
        EXPECT_NE(by_mutool.find("+\t\"3 Method\""), std::string::npos) << by_mutool;
    }
}

}  // namespace

#ifndef NB_SANITIZE
namespace {

// Memory that cannot be had ends the run at once, with status 1 and a line
// that names the file.
TEST(e2e_command_line, memory_exhaustion_names_the_file) {
    std::string dir = make_temp_dir();
    std::string output;
    // The file is sparse: it has the size but takes almost no room on disk.
    ASSERT_EQ(run_command("truncate -s 300M " + shell_quoted(dir + "/big.pdf"), &output), 0);
    write_file(dir + "/doc.pdf", build_outline_pdf(report_outline));
    // ulimit -v counts in KiB, so 120000 is about 117 MiB: room for doc.pdf but not for the 300
    // MiB of big.pdf. The limit is set in the command's own shell and does not touch the test
    // process.
    int status = run_command("cd " + shell_quoted(dir) + " && ulimit -v 120000; " +
                                 shell_quoted(NB_BINARY) + " -q doc.pdf big.pdf",
                             &output);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "number-bookmarks: big.pdf: out of memory\n");
    // doc.num.pdf is there because files are handled in the order given and doc.pdf was finished
    // before memory ran out.
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"big.pdf", "doc.num.pdf", "doc.pdf"}));
}

}  // namespace
#endif

// An outline root that carries a linearization dictionary's keys: the
// in-place rewrite would leave /L behind the file's new length, which the
// read-back check sees. Neither front writes that output; the file is
// numbered by an appended update instead, the same by both.
TEST(e2e_command_line, an_output_the_check_refuses_goes_to_the_update_path) {
    std::string pdf = build_pdf(
        {{1, 0,
          lines({"<< ", "/Linearized 1 ", "/L 999999 ", "/Type /Outlines ", "/First 4 0 R ",
                 "/Last 4 0 R ", "/Count 1 ", ">> "})},
         {2, 0, lines({"<< ", "/Type /Catalog ", "/Pages 3 0 R ", "/Outlines 1 0 R ", ">> "})},
         {3, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})},
         {4, 0, lines({"<< ", "/Title (Scope)", "/Parent 1 0 R ", ">> "})}},
        {false, false, false, 2, 0});
    // Puts the file's real size in place of 999999, so that /L is true of the input and becomes
    // false only once the file grows. Padding to six characters keeps every offset in the file as
    // it was: a size of 612 is written as "612" and three spaces. The file has to stay under a
    // million bytes.
    char length[8];
    std::snprintf(length, sizeof length, "%-6zu", pdf.size());
    pdf.replace(static_cast<size_t>(offset_of(pdf, "999999")), 6, length);
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);

    tool_run dialogue = run_tool(dir, "doc.pdf\nn\n0\n0\n");
    EXPECT_EQ(dialogue.status, 0);
    // The switch to an appended update must not show up as an error in the dialogue.
    EXPECT_EQ(dialogue.stdout_text.find("Error - "), std::string::npos) << dialogue.stdout_text;
    std::string from_dialogue = read_file(dir + "/doc.num.pdf");
    // Removed so that the command line's run has to make its own file, which is then compared with
    // the saved bytes.
    ASSERT_EQ(::unlink((dir + "/doc.num.pdf").c_str()), 0);

    command_run run = run_with_args(dir, {"doc.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "doc.pdf: 1 bookmark numbered into doc.num.pdf (update appended)\n");
    std::string out = read_file(dir + "/doc.num.pdf");
    EXPECT_EQ(out, from_dialogue);
    EXPECT_EQ(out.substr(0, pdf.size()), pdf) << "an update keeps every byte of the input";
    std::vector<read_back_item> items;
    ASSERT_TRUE(read_outline(dir + "/doc.num.pdf", &items));
    // The expected item goes through outline_summary() as well, so both sides are compared in the
    // same notation.
    EXPECT_EQ(outline_summary(items), outline_summary({{"1 Scope", true, false, {}}}));
}
