// --as-printed and --check through the built tool, on documents Ghostscript
// makes whose pages print numbered headings; the titles read back by qpdf and
// by MuPDF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_harness.h"
#include "gs_fixture.h"
#include "pdf_builder.h"
#include "update_readers.h"

namespace {

// A book: a title at the top holding everything, a contents page listing
// every title with its number and page, parts with chapters numbered on
// across them, "Chapter 1" on the line above its title, running heads that
// repeat titles, two headings on one page, a title broken over two lines,
// unnumbered headings between numbered ones, an appendix word, a letter
// level and a roman numeral.
const char* const book = R"(
[ /Title (A Book of Tests) /Count 9 /Page 1 /View [/XYZ 0 792 null] /OUT pdfmark
[ /Title (Contents) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Foundations) /Count 2 /Page 3 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Method) /Count 2 /Page 4 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Data and Sources) /Page 4 /View [/XYZ 72 500 null] /OUT pdfmark
[ /Title (A Very Long Title That Is Broken Over Two Lines) /Page 4 /View [/XYZ 72 400 null] /OUT pdfmark
[ /Title (Results) /Page 5 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Applications) /Count 1 /Page 6 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Discussion) /Page 7 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Interlude) /Page 8 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (References) /Page 9 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Proofs) /Count 1 /Page 10 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Lemmas) /Page 10 /View [/XYZ 72 500 null] /OUT pdfmark
[ /Title (Theory) /Page 11 /View [/XYZ 72 720 null] /OUT pdfmark
24 /Helvetica-Bold F (A Book of Tests) 150 600 T showpage
18 /Helvetica-Bold F (Contents) 72 700 T
11 /Times-Roman F (Part I Foundations 3) 72 670 T (1 Method 4) 90 655 T
(1.1 Data and Sources 4) 108 640 T (2 Results 5) 90 625 T (Part II Applications 6) 72 610 T
(3 Discussion 7) 90 595 T (Appendix A Proofs 10) 72 580 T (IV Theory 11) 72 565 T
showpage
24 /Helvetica-Bold F (Part I) 72 700 T (Foundations) 72 670 T showpage
9 /Times-Roman F (A Book of Tests) 250 760 T
20 /Helvetica-Bold F (Chapter 1) 72 700 T 24 /Helvetica-Bold F (Method) 72 672 T
11 /Times-Roman F (We describe the Method in words.) 72 640 T
14 /Helvetica-Bold F (1.1 Data and Sources) 72 480 T
14 /Helvetica-Bold F (1.2 A Very Long Title That Is) 72 380 T (Broken Over Two Lines) 72 364 T
showpage
9 /Times-Roman F (Method) 250 760 T
20 /Helvetica-Bold F (2 Results) 72 700 T showpage
24 /Helvetica-Bold F (Part II) 72 700 T (Applications) 72 670 T showpage
20 /Helvetica-Bold F (3 Discussion) 72 700 T showpage
20 /Helvetica-Bold F (Interlude) 72 700 T showpage
20 /Helvetica-Bold F (References) 72 700 T showpage
20 /Helvetica-Bold F (Appendix A Proofs) 72 700 T
14 /Helvetica-Bold F (A.1 Lemmas) 72 480 T showpage
20 /Helvetica-Bold F (IV Theory) 72 700 T showpage
)";

// Lines in the form mutool_outline gives: "-" for an entry with children or "|" for one without,
// then two spaces for each level, then the title. "|      1.1 Data and Sources" therefore stands
// three levels down. The order follows the pdfmarks in book, and each /Count there decides how
// many of the following entries are nested, so a change to one list needs the same change in the
// other.
const std::vector<std::string> book_numbered = {
    "-A Book of Tests",
    "|  Contents",
    "-  Part I Foundations",
    "-    Chapter 1 Method",
    "|      1.1 Data and Sources",
    "|      1.2 A Very Long Title That Is Broken Over Two Lines",
    "|    2 Results",
    "-  Part II Applications",
    "|    3 Discussion",
    "|  Interlude",
    "|  References",
    "-  Appendix A Proofs",
    "|    A.1 Lemmas",
    "|  IV Theory",
};

// Pages laid out in other ways: two columns, a heading hyphenated over two
// lines, a named destination, a page turned by /Rotate, a crop box off the
// origin, a bookmark to a web address, and a title also quoted in the text.
std::string layout_program() {
    // A /Page in a bookmark pdfmark refers to the pages in the order of the showpage calls below,
    // so adding or removing a showpage shifts each later target. Named Place gives no page here;
    // its place comes from the /DEST mark drawn with page 4.
    std::string p = R"(
[ /Title (Overview) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Left Topic) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Right Topic) /Page 2 /View [/XYZ 320 560 null] /OUT pdfmark
[ /Title (Measurements of Things) /Page 3 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Named Place) /Dest /named.place /OUT pdfmark
[ /Title (Turned Page) /Page 5 /View [/FitH 150] /OUT pdfmark
[ /Title (Cropped Page) /Page 6 /View [/XYZ 100 650 null] /OUT pdfmark
[ /Title (Website) /Action << /Subtype /URI /URI (http://example.com/) >> /OUT pdfmark
[ /Title (Summary) /Page 7 /OUT pdfmark
18 /Helvetica-Bold F (1 Overview) 72 700 T
10 /Times-Roman F (See Left Topic and Right Topic below.) 72 680 T showpage
16 /Helvetica-Bold F (2 Left Topic) 72 700 T 10 /Times-Roman F
)";
    // The right column starts at 700, the baseline of the heading "2 Left Topic", so text of the
    // other column stands on the same line as that heading. After that the columns interleave:
    // left baselines run from 680 down to 548 and right ones from 700 down to 568, never at the
    // same height.
    for (int i = 0; i < 12; ++i) {
        std::string n = std::to_string(i);
        p += "(Left column line of text " + n + ") 72 " + std::to_string(680 - 12 * i) +
             " T (Right column line of text " + n + ") 320 " + std::to_string(700 - 12 * i) +
             " T\n";
    }
    // The heading stands at 540 while its bookmark points to 560, a little above it. Left-column
    // text at 548 lies between those two heights, so the search has to tell the columns apart by
    // more than height.
    p += "16 /Helvetica-Bold F (3 Right Topic) 320 540 T 10 /Times-Roman F\n";
    // From here both columns share their baselines, 520 down to 460, so a reader going straight
    // across the page meets left and right text on one line.
    for (int i = 0; i < 6; ++i) {
        std::string y = std::to_string(520 - 12 * i);
        p += "(Left column more text) 72 " + y + " T (Right column more text) 320 " + y + " T\n";
    }
    // The /PAGE and /DEST marks act on the page being drawn, so each must come before that page's
    // showpage. On the turned page the text itself is drawn at 90 degrees, so it reads upright
    // once /Rotate is applied.
    p += R"(showpage
16 /Helvetica-Bold F (4 Measure-) 72 700 T (ments of Things) 72 682 T showpage
[ /Dest /named.place /View [/XYZ 72 720 null] /DEST pdfmark
16 /Helvetica-Bold F (5 Named Place) 72 700 T showpage
[ /Rotate 90 /PAGE pdfmark
16 /Helvetica-Bold F (6 Turned Page) 100 150 90 TR showpage
[ /CropBox [50 60 500 700] /PAGE pdfmark
16 /Helvetica-Bold F (7 Cropped Page) 100 600 T showpage
16 /Helvetica-Bold F (8 Summary) 72 700 T
10 /Times-Roman F (8 Summary again in the text) 72 600 T showpage
)";
    // Nine bookmarks come out of this on seven pages: eight with a printed number and Website,
    // which leads to no page.
    return p;
}

// All tests share one directory, made once, and read book.pdf and layout.pdf from it. A test must
// not change those two, and must give its own files names that no other test uses, since files
// stay there until the last test has run.
class printed : public testing::Test {
protected:
    // dir is set before the first assertion because a failed ASSERT returns from here at once, and
    // TearDownTestSuite dereferences dir. The two documents are built here once, as running
    // Ghostscript for each test would repeat the same work.
    static void SetUpTestSuite() {
        dir = new std::string(make_temp_dir());
        std::string error;
        ASSERT_TRUE(make_ps_pdf(*dir, "book.pdf", book, &error)) << error;
        ASSERT_TRUE(make_ps_pdf(*dir, "layout.pdf", layout_program(), &error)) << error;
    }
    // The directory is removed before the string naming it is deleted. The result of rm is
    // ignored, so a failed removal does not fail the suite.
    static void TearDownTestSuite() {
        std::string ignored;
        run_command("rm -rf " + shell_quoted(*dir), &ignored);
        delete dir;
        dir = nullptr;
    }
    // Bare file names in args are resolved in dir, which is why the expected messages can say
    // "book.pdf" with no directory before it.
    static command_run run(const std::vector<std::string>& args) {
        return run_with_args(*dir, args);
    }
    // The full path, needed by the outline readers, file checks and shell commands, which are not
    // started in dir as run is.
    static std::string path(const std::string& name) { return *dir + "/" + name; }
    static std::string* dir;
};
// Null outside the suite's lifetime: path and run dereference it, so neither may be called before
// SetUpTestSuite has made the directory.
std::string* printed::dir = nullptr;

// Both readers see the same titles.
void expect_outline(const std::string& file, const std::vector<std::string>& expected,
                    const std::string& password = "") {
    // This comparison covers nesting as well as titles, since expected carries the marker and
    // indentation.
    EXPECT_EQ(mutool_outline(file, password), expected) << file;
    // titles_of reduces both sides to bare titles, so a wrong level shows up in the MuPDF
    // comparison above and not here.
    EXPECT_EQ(titles_of(qpdf_outline(file, password)), titles_of(expected)) << file;
    // qpdf_check opens no encrypted file.
    if (password.empty()) {
        // An outline can read back well from a file whose structure is damaged, so the file as a
        // whole is checked too. The first problem goes into the failure message.
        std::vector<std::string> problems = qpdf_check(file, false);
        EXPECT_TRUE(problems.empty()) << file << ": " << (problems.empty() ? "" : problems[0]);
    }
}

// Numbering must be repeatable: a title that already carries its printed number is recognised on
// the next run, so numbers do not pile up as in "2 2 Results".
TEST_F(printed, book_takes_the_numbers_its_headings_print) {
    command_run r = run({"--as-printed", "-o", "out.pdf", "book.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The counts add up to 13 of the 14 bookmarks. Ten gain a number; Contents, Interlude and
    // References are the 3 left. "A Book of Tests" is in neither count, because its first word is
    // taken as a letter number the title has already.
    EXPECT_EQ(r.out,
              "book.pdf: 10 bookmarks numbered as printed, 3 left, into out.pdf "
              "(update appended)\n");
    EXPECT_EQ(r.err, "");
    expect_outline(path("out.pdf"), book_numbered);
    // Run again, on its own output: nothing to do, nothing written.
    command_run again = run({"--as-printed", "-o", "again.pdf", "out.pdf"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "out.pdf: already as printed\n");
    EXPECT_FALSE(file_exists(path("again.pdf")));
    // And in place, twice: the second run leaves the file as it is.
    std::string ignored;
    // The -i runs work on a copy, since they would otherwise rewrite the book.pdf that the other
    // tests read.
    run_command("cp " + shell_quoted(path("book.pdf")) + " " + shell_quoted(path("inplace.pdf")),
                &ignored);
    EXPECT_EQ(run({"--as-printed", "-i", "-q", "inplace.pdf"}).status, 0);
    // Taken after the first in-place run, so the comparison below shows that the second run leaves
    // the contents exactly as they were, beyond merely giving the same titles.
    std::string first = read_file(path("inplace.pdf"));
    EXPECT_EQ(run({"--as-printed", "-i", "inplace.pdf"}).out, "inplace.pdf: already as printed\n");
    EXPECT_EQ(read_file(path("inplace.pdf")), first);
    expect_outline(path("inplace.pdf"), book_numbered);
}

TEST_F(printed, list_says_where_each_number_was_found_or_why_none) {
    command_run r = run({"--list", "--as-printed", "book.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The list shows each title as it would be once numbered, followed by the page and the
    // evidence. "Part I" and "Chapter 1" are drawn about 30 points above their titles and so are
    // reported as on the line above, while "1.1" shares its title's line. "A" on page 1 counts as
    // found but adds nothing.
    EXPECT_EQ(r.out,
              "- A Book of Tests  [page 1: \"A\" on the same line, in the title already]\n"
              "    Contents  [page 2: no number printed]\n"
              "  - Part I Foundations  [page 3: \"Part I\" on the line above]\n"
              "    - Chapter 1 Method  [page 4: \"Chapter 1\" on the line above]\n"
              "        1.1 Data and Sources  [page 4: \"1.1\" on the same line]\n"
              "        1.2 A Very Long Title That Is Broken Over Two Lines  [page 4: \"1.2\" on "
              "the same line]\n"
              "      2 Results  [page 5: \"2\" on the same line]\n"
              "  - Part II Applications  [page 6: \"Part II\" on the line above]\n"
              "      3 Discussion  [page 7: \"3\" on the same line]\n"
              "    Interlude  [page 8: no number printed]\n"
              "    References  [page 9: no number printed]\n"
              "  - Appendix A Proofs  [page 10: \"Appendix A\" on the same line]\n"
              "      A.1 Lemmas  [page 10: \"A.1\" on the same line]\n"
              "    IV Theory  [page 11: \"IV\" on the same line]\n");
    command_run layout = run({"--list", "--as-printed", "layout.pdf"});
    // "Measurements of Things" is found although the page breaks it as "Measure-" and "ments of
    // Things". Named Place resolves to page 4 through its destination. Website has a web address
    // in place of a page, so the reason is a missing destination and not a missing number.
    EXPECT_EQ(layout.out,
              "  1 Overview  [page 1: \"1\" on the same line]\n"
              "  2 Left Topic  [page 2: \"2\" on the same line]\n"
              "  3 Right Topic  [page 2: \"3\" on the same line]\n"
              "  4 Measurements of Things  [page 3: \"4\" on the same line]\n"
              "  5 Named Place  [page 4: \"5\" on the same line]\n"
              "  6 Turned Page  [page 5: \"6\" on the same line]\n"
              "  7 Cropped Page  [page 6: \"7\" on the same line]\n"
              "  Website  [no destination]\n"
              "  8 Summary  [page 7: \"8\" on the same line]\n");
}

TEST_F(printed, dot_ends_decimal_numbers_alone) {
    // --dot adds a period after numbers made of digits alone: "1.1" becomes "1.1." and "2" becomes
    // "2.". "Chapter 1" has a word in it and "A.1" a letter, so both stay as printed.
    command_run r = run({"--as-printed", "--dot", "-o", "dot.pdf", "book.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> titles = titles_of(mutool_outline(path("dot.pdf")));
    // An ASSERT, because the indexes below reach 12 and would run past the end of a shorter list.
    ASSERT_EQ(titles.size(), 14u);
    EXPECT_EQ(titles[3], "Chapter 1 Method");
    EXPECT_EQ(titles[4], "1.1. Data and Sources");
    EXPECT_EQ(titles[6], "2. Results");
    EXPECT_EQ(titles[12], "A.1 Lemmas");
}

// The same titles whatever the layout and encryption qpdf gives the file.
TEST_F(printed, object_streams_and_encryption) {
    std::string ignored;
    // With object streams the bookmark dictionaries sit inside compressed streams instead of
    // standing as plain objects, so the tool has to read and update them in another way than in
    // layout.pdf.
    ASSERT_EQ(run_command("qpdf --object-streams=generate " + shell_quoted(path("layout.pdf")) +
                              " " + shell_quoted(path("streams.pdf")),
                          &ignored),
              0);
    // The arguments are the user password, the owner password and the key length in bits.
    ASSERT_EQ(run_command("qpdf --encrypt user owner 256 -- " + shell_quoted(path("layout.pdf")) +
                              " " + shell_quoted(path("locked.pdf")),
                          &ignored),
              0);
    // The outline is flat, so each line has "|" and no indentation. Website keeps its title,
    // having no page to take a number from.
    const std::vector<std::string> expected = {
        "|1 Overview",    "|2 Left Topic",  "|3 Right Topic",  "|4 Measurements of Things",
        "|5 Named Place", "|6 Turned Page", "|7 Cropped Page", "|Website",
        "|8 Summary",
    };
    command_run streams = run({"--as-printed", "-o", "streams.num.pdf", "streams.pdf"});
    EXPECT_EQ(streams.status, 0) << streams.err;
    expect_outline(path("streams.num.pdf"), expected);
    // No -o is given, so the result goes to the default name, with ".num" before the extension. It
    // is read back below with the same user password.
    command_run locked = run({"--as-printed", "--password=user", "locked.pdf"});
    EXPECT_EQ(locked.status, 0) << locked.err;
    expect_outline(path("locked.num.pdf"), expected, "user");
    // Without the password the run must fail with status 1 and say why, rather than treat the file
    // as one without bookmarks or numbers.
    command_run no_password = run({"--as-printed", "locked.pdf"});
    EXPECT_EQ(no_password.status, 1);
    EXPECT_NE(no_password.err.find("password"), std::string::npos) << no_password.err;
}

TEST_F(printed, check_lines_and_statuses) {
    command_run input = run({"--check", "layout.pdf"});
    EXPECT_EQ(input.status, 1);
    // Compares the first line with its newline. If the output had no newline, find would give
    // npos, npos + 1 wraps to 0, and the comparison would fail against an empty string instead of
    // throwing.
    EXPECT_EQ(input.out.substr(0, input.out.find('\n') + 1),
              "layout.pdf: page 1: \"Overview\" begins with no number; its heading prints \"1\"\n");
    // Eight of nine bookmarks are counted: Website has no destination, so there is no page to
    // compare it with and it enters none of the three totals.
    EXPECT_NE(input.out.find("layout.pdf: 0 agree, 8 disagree, 0 not found on their page\n"),
              std::string::npos)
        << input.out;
    // The next check reads the file written here, so a failure has to stop the test.
    ASSERT_EQ(run({"--as-printed", "-o", "checked.pdf", "layout.pdf"}).status, 0);
    command_run output = run({"--check", "checked.pdf"});
    EXPECT_EQ(output.status, 0) << output.out << output.err;
    EXPECT_EQ(output.out, "checked.pdf: 8 agree, 0 disagree, 0 not found on their page\n");
    // The highest status wins; -q prints nothing.
    command_run both = run({"--check", "-q", "checked.pdf", "layout.pdf", "missing.pdf"});
    EXPECT_EQ(both.status, 3);
    EXPECT_EQ(both.out, "");
    // The file that disagrees comes first here, so a later file with status 0 must not lower the
    // result.
    EXPECT_EQ(run({"--check", "-q", "layout.pdf", "checked.pdf"}).status, 1);
}

// A title numbered wrongly: flagged by --check, refused by --as-printed
// unless --renumber replaces the number or -f keeps it.
TEST_F(printed, titles_with_other_numbers) {
    const char* program = R"(
[ /Title (7 Alpha) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (8 Beta) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Gamma) /Page 3 /View [/XYZ 72 720 null] /OUT pdfmark
18 /Helvetica-Bold F (1 Alpha) 72 700 T showpage
18 /Helvetica-Bold F (2 Beta) 72 700 T showpage
18 /Helvetica-Bold F (Gamma) 72 700 T showpage
)";
    std::string error;
    ASSERT_TRUE(make_ps_pdf(*dir, "wrong.pdf", program, &error)) << error;
    command_run check = run({"--check", "wrong.pdf"});
    EXPECT_EQ(check.status, 1);
    // Gamma has no number in its title and none on its page, so it counts neither as agreeing nor
    // as disagreeing.
    EXPECT_EQ(check.out,
              "wrong.pdf: page 1: \"7 Alpha\" begins with \"7\"; its heading prints \"1\"\n"
              "wrong.pdf: page 2: \"8 Beta\" begins with \"8\"; its heading prints \"2\"\n"
              "wrong.pdf: 0 agree, 2 disagree, 0 not found on their page\n");
    command_run refused = run({"--as-printed", "wrong.pdf"});
    // The titles begin with 7 and 8 where the pages print 1 and 2. Numbering them as they stand
    // would give two numbers in a row, so the run stops unless an option says what to do with the
    // old one.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already numbered"), std::string::npos) << refused.err;
    // The old number is dropped and the printed one takes its place: "7 Alpha" becomes "1 Alpha".
    EXPECT_EQ(run({"--as-printed", "--renumber", "-o", "renumbered.pdf", "wrong.pdf"}).status, 0);
    expect_outline(path("renumbered.pdf"), {"|1 Alpha", "|2 Beta", "|Gamma"});
    // With -f the title is kept whole and the printed number goes in front: "7 Alpha" becomes "1 7
    // Alpha".
    EXPECT_EQ(run({"--as-printed", "-f", "-o", "forced.pdf", "wrong.pdf"}).status, 0);
    expect_outline(path("forced.pdf"), {"|1 7 Alpha", "|2 8 Beta", "|Gamma"});
}

// A heading in small capitals comes from poppler as a word for each size
// ("W" "HERE"): its first letter is no annex letter before the title. A
// title with spaces before its own printed number has it already.
TEST_F(printed, small_capitals_give_no_letter_and_spaces_hide_no_number) {
    // The show operators carry on from the current point, so the pieces in sizes 24 and 18 form
    // one line reading "WHERE I LIVED, NOW". Taking its "W" for a number would give a title such
    // as "W Where I Lived, Now".
    const char* program = R"(
[ /Title (Intro) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (Where I Lived, Now) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
24 /Helvetica-Bold F (1 Intro) 72 700 T showpage
24 /Helvetica-Bold F (W) 72 700 T 18 /Helvetica-Bold F (HERE ) show 24 /Helvetica-Bold F (I ) show
(L) show 18 /Helvetica-Bold F (IVED) show 24 /Helvetica-Bold F (, N) show
18 /Helvetica-Bold F (OW) show showpage
[ /Title ( 2 Gamma) /Page 3 /View [/XYZ 72 720 null] /OUT pdfmark
24 /Helvetica-Bold F (2 Gamma) 72 700 T showpage
)";
    std::string error;
    ASSERT_TRUE(make_ps_pdf(*dir, "caps.pdf", program, &error)) << error;
    command_run r = run({"--as-printed", "-o", "caps.num.pdf", "caps.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    // In the last line the space after "|" belongs to the title: it is at the top level, so it has
    // no indentation, and its leading space is kept because the title is not changed.
    expect_outline(path("caps.num.pdf"), {"|1 Intro", "|Where I Lived, Now", "| 2 Gamma"});
}

// A title that begins with a number of its own is looked for without it
// too; the words left are the title's, so its "A" is no printed letter.
TEST_F(printed, a_title_without_its_number_keeps_its_first_word) {
    const char* program = R"(
[ /Title (1 Intro) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (2 A Theory of Mind) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
24 /Helvetica-Bold F (1 Intro) 72 700 T showpage
24 /Helvetica-Bold F (A Theory of Mind) 72 700 T showpage
)";
    std::string error;
    ASSERT_TRUE(make_ps_pdf(*dir, "theory.pdf", program, &error)) << error;
    command_run list = run({"--list", "--as-printed", "theory.pdf"});
    EXPECT_EQ(list.status, 0) << list.err;
    // Page 2 prints "A Theory of Mind" with no number. Once the title's own "2" is set aside, the
    // heading matches from "A" on, so that "A" is part of the match and not a number before it.
    EXPECT_EQ(list.out,
              "  1 Intro  [page 1: \"1\" on the same line, in the title already]\n"
              "  2 A Theory of Mind  [page 2: no number printed]\n");
}

// A title that begins with its printed number in another form ("II" under
// "Part II") takes the printed form in its place, without --renumber.
TEST_F(printed, the_same_number_in_another_form) {
    const char* program = R"(
[ /Title (I Basics) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
[ /Title (II Uses) /Page 2 /View [/XYZ 72 720 null] /OUT pdfmark
24 /Helvetica-Bold F (Part I) 72 700 T (Basics) 72 670 T showpage
24 /Helvetica-Bold F (Part II) 72 700 T (Uses) 72 670 T showpage
)";
    std::string error;
    ASSERT_TRUE(make_ps_pdf(*dir, "parts.pdf", program, &error)) << error;
    // "II" and "Part II" name the same number, so this is not the conflict that wrong.pdf is
    // refused for. The short form is replaced, giving "Part II Uses" and not "Part II II Uses".
    command_run r = run({"--as-printed", "-o", "parts.num.pdf", "parts.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_outline(path("parts.num.pdf"), {"|Part I Basics", "|Part II Uses"});
}

TEST_F(printed, nothing_printed_is_status_one) {
    const char* program = R"(
[ /Title (Alpha) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
18 /Helvetica-Bold F (Alpha) 72 700 T showpage
)";
    std::string error;
    ASSERT_TRUE(make_ps_pdf(*dir, "plain.pdf", program, &error)) << error;
    // Finding no number at all counts as a failure, so a script can tell it from a finished run.
    // No output file is left behind at the default name either.
    command_run r = run({"--as-printed", "plain.pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "number-bookmarks: plain.pdf: no printed number found\n");
    EXPECT_FALSE(file_exists(path("plain.num.pdf")));
}

// The in-place path: a file in the old layout, rewritten with the printed numbers.
TEST_F(printed, in_place_path) {
    // The second Td moves down 24 points from the first, putting "Scope" at height 676 under
    // "Chapter 4" at 700, so the number is found on the line above.
    std::string content = "BT /F1 18 Tf 72 700 Td (Chapter 4) Tj 0 -24 Td (Scope) Tj ET";
    // References such as "5 0 R" are written by hand, so the object numbers must keep matching
    // them: 3 is the page, 5 the bookmark, 6 the page's content and 7 its font. /Length counts
    // content alone, without the "\r" before endstream.
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<<", "/Type /Catalog", "/Pages 2 0 R", "/Outlines 4 0 R", ">>"})},
        {2, 0, lines({"<<", "/Type /Pages", "/Kids [3 0 R]", "/Count 1", ">>"})},
        {3, 0,
         lines({"<<", "/Type /Page", "/Parent 2 0 R", "/MediaBox [0 0 612 792]", "/Contents 6 0 R",
                "/Resources << /Font << /F1 7 0 R >> >>", ">>"})},
        {4, 0, lines({"<<", "/Type /Outlines", "/First 5 0 R", "/Last 5 0 R", "/Count 1", ">>"})},
        {5, 0,
         lines({"<<", "/Title (Scope)", "/Parent 4 0 R", "/Dest [3 0 R /XYZ 72 720 null]", ">>"})},
        {6, 0,
         lines({"<<", "/Length " + std::to_string(content.size()), ">>", "stream"}) + "\n" +
             content + "\rendstream"},
        {7, 0, lines({"<<", "/Type /Font", "/Subtype /Type1", "/BaseFont /Helvetica", ">>"})},
    };
    write_file(path("old.pdf"), build_pdf(objects));
    command_run r = run({"--as-printed", "old.pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The closing words differ from the "(update appended)" that book.pdf gets, which shows that
    // this file took the other writing path. The match stops before the end of the message, so
    // what follows "in place" is not tested.
    EXPECT_NE(r.out.find("1 bookmark numbered as printed, 0 left, into old.num.pdf (rewritten in "
                         "place"),
              std::string::npos)
        << r.out;
    expect_outline(path("old.num.pdf"), {"|Chapter 4 Scope"});
}

// A page that takes the helper minutes: the tool ended by a signal while it
// waits takes the helper with it, which would otherwise run on alone.
TEST_F(printed, the_helper_ends_with_the_tool) {
    // The form holds 100,000 small text blocks and the page draws it 2,000 times, which makes 200
    // million blocks from a file of a few megabytes. That keeps the helper busy long enough to be
    // caught running.
    std::string form;
    for (int i = 0; i < 100000; ++i) form += "BT /F1 1 Tf 10 10 Td (x) Tj ET\n";
    std::string content = "BT /F1 18 Tf 72 700 Td (3 Scope) Tj ET\n";
    for (int i = 0; i < 2000; ++i) content += "/X0 Do\n";
    // Length is taken from data alone; the newline after "stream" and the "\r" before "endstream"
    // are not part of it.
    auto stream = [](const std::string& dictionary, const std::string& data) {
        return lines({"<<", dictionary, "/Length " + std::to_string(data.size()), ">>", "stream"}) +
               "\n" + data + "\rendstream";
    };
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<<", "/Type /Catalog", "/Pages 2 0 R", "/Outlines 4 0 R", ">>"})},
        {2, 0, lines({"<<", "/Type /Pages", "/Kids [3 0 R]", "/Count 1", ">>"})},
        {3, 0,
         lines({"<<", "/Type /Page", "/Parent 2 0 R", "/MediaBox [0 0 612 792]", "/Contents 6 0 R",
                "/Resources << /Font << /F1 7 0 R >> /XObject << /X0 8 0 R >> >>", ">>"})},
        {4, 0, lines({"<<", "/Type /Outlines", "/First 5 0 R", "/Last 5 0 R", "/Count 1", ">>"})},
        {5, 0,
         lines({"<<", "/Title (Scope)", "/Parent 4 0 R", "/Dest [3 0 R /XYZ 72 720 null]", ">>"})},
        {6, 0, stream("/Filter []", content)},
        {7, 0, lines({"<<", "/Type /Font", "/Subtype /Type1", "/BaseFont /Helvetica", ">>"})},
        {8, 0,
         stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 7 0 "
                "R >> >>",
                form)},
    };
    write_file(path("slow.pdf"), build_pdf(objects));
    // The helper is the tool's child: its ppid is the fourth field of
    // /proc/PID/stat, its state the third; a helper that ended stays a zombie
    // (Z) until reaped.
    std::string script =
        "cd " + shell_quoted(*dir) + " && { " + shell_quoted(NB_BINARY) +
        " --check slow.pdf & tool=$!; helper=; for i in $(seq 200); do "
        "for s in /proc/[0-9]*/stat; do read -r p c x pp rest < $s 2>/dev/null; "
        "[ \"$pp\" = $tool ] && helper=$p; done; [ -n \"$helper\" ] && break; "
        "sleep 0.05; done; kill -TERM $tool; wait $tool; sleep 0.5; echo \"helper $helper\"; "
        "read -r p c state rest < /proc/$helper/stat 2>/dev/null; "
        "if [ -n \"$state\" ] && [ \"$state\" != Z ]; then echo left; kill -KILL $helper; fi; }";
    std::string output;
    // The script looks for a child of the tool up to 200 times, 0.05 seconds apart, then sends
    // TERM to the tool and waits for it. Half a second later it reads the helper's state by the
    // saved process id, as the parent id may have changed by then. A helper still running is
    // reported as "left" and killed, so it does not outlive the test.
    run_command(script, &output);
    // An empty id means the script never saw a helper. Without this check the test would pass
    // without having tested anything.
    EXPECT_EQ(output.find("helper \n"), std::string::npos) << output;
    EXPECT_EQ(output.find("left"), std::string::npos) << output;
}

TEST_F(printed, usage_errors) {
    // Each row begins with the mode and has the clashing option second, which is why args[1]
    // serves as the failure message below.
    const std::vector<std::vector<std::string>> clashes = {
        {"--as-printed", "-s", "1"},
        {"--as-printed", "-a", "2"},
        {"--as-printed", "--start=3"},
        {"--as-printed", "--strip"},
        {"--as-printed", "--from-level=2"},
        {"--check", "-o", "x.pdf"},
        {"--check", "-i"},
        {"--check", "-c"},
        {"--check", "--renumber"},
        {"--check", "-f"},
        {"--check", "--append"},
        {"--check", "--list"},
        {"--check", "--strip"},
        {"--check", "--from-level=2"},
    };
    for (const std::vector<std::string>& args : clashes) {
        command_run r = run(joined(args, {"book.pdf"}));
        // Status 2 is kept apart from the 1 and 3 that the other tests expect for results and
        // unreadable input. The clash must be found before any work is done, so nothing goes to
        // standard output.
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("cannot be given together"), std::string::npos) << r.err;
    }
}

// A helper that fails leaves every bookmark with the reason; the run goes on.
TEST_F(printed, failing_helper) {
    std::string scratch = make_temp_dir();
    std::string ignored;
    // The tool runs the helper that lies beside it, so a copy in a directory of its own can be
    // paired with a script that just exits with 3, leaving the built helper alone.
    ASSERT_EQ(
        run_command("cp " + shell_quoted(NB_BINARY) + " " + shell_quoted(scratch) +
                        "/number-bookmarks && printf '#!/bin/sh\\nexit 3\\n' > " +
                        shell_quoted(scratch + "/number-bookmarks-page-text") + " && chmod +x " +
                        shell_quoted(scratch + "/number-bookmarks-page-text"),
                    &ignored),
        0);
    std::string tool = shell_quoted(scratch + "/number-bookmarks");
    std::string out;
    int status = run_command(
        "cd " + shell_quoted(*dir) + " && " + tool + " --list --as-printed layout.pdf", &out);
    // Listing still succeeds: the titles can be shown without page text, and each bookmark carries
    // the reason in place of a number.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("  Overview  [page 1: page text unavailable: page-text helper failed"),
              std::string::npos)
        << out;
    // The same string is used again for each run, and the exact comparison at the end relies on
    // run_command replacing its contents.
    status =
        run_command("cd " + shell_quoted(*dir) + " && " + tool + " --as-printed layout.pdf", &out);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no printed number found (page-text helper failed"), std::string::npos)
        << out;
    status = run_command("cd " + shell_quoted(*dir) + " && " + tool + " --check layout.pdf", &out);
    // Without page text nothing can be compared, so --check gives 3, as it does for a missing
    // file, and not the 1 that means disagreement.
    EXPECT_EQ(status, 3) << out;
    EXPECT_EQ(out,
              "number-bookmarks: layout.pdf: page text unavailable: page-text helper failed: "
              "exit status 3\n");
    // The scratch directory is not inside dir, so TearDownTestSuite would not remove it.
    run_command("rm -rf " + shell_quoted(scratch), &ignored);
}

}  // namespace
