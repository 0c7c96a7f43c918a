// --strip through the built binary: numbers taken away on both paths, in
// every title encoding, read back by qpdf and MuPDF, and numbering the
// stripped file again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"
#include "update_readers.h"

namespace {

// The tests number a file with the built tool, take the numbers away again with --strip, and
// compare the outline with the one before numbering. A shared outline mixes string forms and
// encodings, so that stripping has to work on decoded titles and still write each one back
// correctly. A shared table of paths sends the same cases through a rewrite in place, an appended
// update and a file converted to object streams. Results are read back by qpdf and MuPDF, and the
// plain file is numbered once more to close the circle.
std::string hex_of(const std::string& bytes) {
    const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (char c : bytes) {
        // The cast keeps bytes from 0x80 up from giving a negative index where char is signed. The
        // mask on the next line needs none: 0xFE gives F and then E either way.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Works for ASCII input only, where the high byte of each UTF-16BE unit is zero: "A" becomes FE FF
// 00 41. The byte order mark in front is what marks the string as UTF-16.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFE\xFF";
    // The zero byte is made by count, since the literal "\0" would convert to an empty string.
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
}

// Front and back matter, three levels and room for annexes, the titles in
// every form and encoding the tool keeps: PDFDocEncoding literal, escaped and
// hex; UTF-16BE hex, escaped and raw; UTF-8.
const std::vector<fixture_bookmark> thesis = {
    {lit("Contents"), {}},
    {hex_of(utf16("Introduction")),
     {{lit("Background"), {{lit("\xEF\xBB\xBFHistory"), {}}, {"(" + utf16("Scope") + ")", {}}}},
      {hex_of("Aims"), {}}}},
    {octal_literal("Method"), {{octal_literal(utf16("Data")), {}}}},
    {lit("Results"), {}},
    {lit("Glossary"), {{hex_of(utf16("Terms")), {}}}},
    {lit("Symbols"), {}},
    {lit("Index"), {}},
};

// The outline above as it reads with no numbers, all 13 titles with every parent open. A row with
// an empty `stripped` is held to this.
const std::string plain_titles =
    "Contents; Introduction [Background [History; Scope]; Aims]; Method [Data]; Results; "
    "Glossary [Terms]; Symbols; Index";

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The file in `dir` that each path takes: the tool's own output as it
// stands (rewritten in place, or with --append by an update), or converted
// into object streams (by an update).
struct path_case {
    const char* name;
    std::vector<std::string> options;
    const char* qpdf_args;  // empty: the file as it stands
    const char* how;        // in the line printed
};

// Only the first entry has neither options nor qpdf arguments, and the tests use that to tell a
// rewrite from an update. Its `how` stops after the comma because the rest of that line is not
// checked, so the texts are compared as beginnings.
const path_case paths[] = {
    {"in place", {}, "", "(rewritten in place, "},
    {"appended", {"--append"}, "", "(update appended)"},
    {"object streams", {}, "--object-streams=generate", "(update appended)"},
};

// Each case numbers the file, converts it if the path asks for that, lists what --strip would do,
// strips, and checks the result with both readers. Where all numbers went, it numbers again and
// expects the first numbering back.
TEST(e2e_strip, numbers_of_each_scheme_taken_away_on_both_paths) {
    struct row {
        const char* name;
        std::vector<std::string> numbered_with;
        // Differs from numbered_with in the rows where numbers have to stay: stripping takes only
        // the forms that its own options describe.
        std::vector<std::string> stripped_with;
        int64_t taken;         // titles that lose a number
        std::string stripped;  // empty: the titles before numbering
    };
    // Of the 7 top-level titles, Contents to Results take 1 to 4, and Glossary, Symbols and Index
    // take A, B and C.
    const std::vector<std::string> annexes = {"-a", "4"};
    // The counts follow from the 13 titles. Leaving out Contents and Index, and History and Scope
    // below depth 2, gives 13 - 4 = 9. Without -a, Glossary, Terms, Symbols and Index keep their
    // letters, again 9. With -a but no annex word, Terms does lose its A.1, since the word stands
    // only before top-level annexes, which makes 10.
    const row rows[] = {
        {"no scheme", {}, {}, 13, ""},
        {"annexes", annexes, annexes, 13, ""},
        {"annex word", joined(annexes, {"--annex-word=Appendix"}),
         joined(annexes, {"--annex-word=Appendix"}), 13, ""},
        {"dots", {"--dot"}, {"--dot"}, 13, ""},
        {"all three", joined(annexes, {"--dot", "--annex-word", "Annex"}),
         joined(annexes, {"--dot", "--annex-word", "Annex"}), 13, ""},
        {"titles left unnumbered, closed",
         {"--unnumbered=contents|index", "--depth=2", "-c"},
         {},
         9,
         ""},
        {"dots not asked for: the numbers stay",
         {"--dot"},
         {},
         0,
         "1. Contents; 2. Introduction [2.1. Background [2.1.1. History; 2.1.2. Scope]; 2.2. "
         "Aims]; 3. Method [3.1. Data]; 4. Results; 5. Glossary [5.1. Terms]; 6. Symbols; "
         "7. Index"},
        {"annexes not asked for: the letters stay",
         annexes,
         {},
         9,
         "Contents; Introduction [Background [History; Scope]; Aims]; Method [Data]; Results; "
         "A Glossary [A.1 Terms]; B Symbols; C Index"},
        {"an annex word not asked for: the annexes stay",
         joined(annexes, {"--annex-word=Appendix"}), annexes, 10,
         "Contents; Introduction [Background [History; Scope]; Aims]; Method [Data]; Results; "
         "Appendix A Glossary [Terms]; Appendix B Symbols; Appendix C Index"},
    };
    for (const path_case& path : paths) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", " + path.name);
            std::string dir = make_temp_dir();
            write_file(dir + "/thesis.pdf", build_outline_pdf(thesis));
            command_run run = run_with_args(dir, joined(r.numbered_with, {"thesis.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            std::string numbered = dir + "/thesis.num.pdf";
            // Taken before any conversion and kept for the comparison at the end of the loop.
            std::string first_numbering = summary_of_file(numbered);
            if (*path.qpdf_args) {
                ASSERT_TRUE(convert_file(numbered, path.qpdf_args));
            }
            // Read after the conversion, because these are the bytes that --strip gets and that an
            // update has to keep.
            std::string before = read_file(numbered);

            std::vector<std::string> strip = joined(path.options, r.stripped_with);
            strip.emplace_back("--strip");
            command_run listed = run_with_args(dir, joined(strip, {"--list", "thesis.num.pdf"}));
            run = run_with_args(dir, joined(strip, {"thesis.num.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            // rfind from position 0 can match only at the very start, so a result of 0 means that
            // the output begins with this text.
            EXPECT_EQ(
                run.out.rfind("thesis.num.pdf: numbers taken from " + std::to_string(r.taken) +
                                  " bookmarks into thesis.num.num.pdf " + path.how,
                              0),
                0u)
                << run.out;
            std::string out = dir + "/thesis.num.num.pdf";
            std::string expected = r.stripped.empty() ? plain_titles : r.stripped;
            std::vector<read_back_item> items;
            ASSERT_TRUE(read_outline(out, &items));
            std::string titles = outline_summary(items);
            // The states are kept: compare titles alone where the numbering closed them.
            std::replace(titles.begin(), titles.end(), '{', '[');
            std::replace(titles.begin(), titles.end(), '}', ']');
            EXPECT_EQ(titles, expected);
            // A second reader must see the same titles, so a string that only qpdf decodes as
            // meant would fail here.
            EXPECT_EQ(titles_of(mutool_outline(out)), titles_of(qpdf_outline(out)));
            EXPECT_EQ(qpdf_check(out, true), qpdf_check(numbered, true));
            if (path.options.empty() && !*path.qpdf_args) {
                // Rewritten in place, each title keeps its form: hex or literal.
                std::string bytes = read_file(out);
                EXPECT_EQ(count_of(bytes, "/Title <"), count_of(before, "/Title <"));
                EXPECT_EQ(count_of(bytes, "/Title ("), count_of(before, "/Title ("));
            } else {
                // An update only adds to the end, so the output must begin with every byte of the
                // input.
                EXPECT_EQ(read_file(out).substr(0, before.size()), before);
            }
            // --list shows what was written.
            command_run shown = run_with_args(dir, {"--list", "-s", "99", "thesis.num.num.pdf"});
            // The stripped file was listed with -s 99, more than its 7 top-level titles, so that
            // listing adds no numbers of its own and can equal the one --strip gave beforehand.
            EXPECT_EQ(listed.out, shown.out);
            EXPECT_EQ(listed.status, 0);

            // Rows that leave numbers behind end here, since numbering them again need not give
            // the first numbering.
            if (!r.stripped.empty()) continue;
            run = run_with_args(dir,
                                joined(r.numbered_with, {"-o", "again.pdf", "thesis.num.num.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(summary_of_file(dir + "/again.pdf"), first_numbering);
        }
    }
}

// Titles whose numbers are not of their depth, or not in a form the tool
// writes, stay; a file without numbers keeps every title.
TEST(e2e_strip, titles_without_a_number_of_their_depth_stay) {
    // Three titles change. "1.3 Kept" has two parts at depth 2 and loses them, although it is the
    // second child: the form decides, not the value. "2.1  Two spaces" loses one space only, and
    // "4 " becomes empty. "3" has no space after it, "5Five" and "2-Dash" have another character
    // there, and "5.1.Dot" has a dot that was not asked for.
    const std::vector<fixture_bookmark> mixed = {
        {lit("1.2 Deeper"), {{lit("3 Shallower"), {}}, {lit("1.3 Kept"), {}}}},
        {lit("2-Dash"), {{lit("2.1  Two spaces"), {}}}},
        {lit("3"), {}},
        {hex_of(utf16("4 ")), {}},
        {lit("5Five"), {{lit("5.1.Dot"), {}}}},
    };
    for (const path_case& path : paths) {
        SCOPED_TRACE(path.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/plain.pdf", build_outline_pdf(thesis));
        write_file(dir + "/mixed.pdf", build_outline_pdf(mixed));
        if (*path.qpdf_args) {
            ASSERT_TRUE(convert_file(dir + "/plain.pdf", path.qpdf_args));
            ASSERT_TRUE(convert_file(dir + "/mixed.pdf", path.qpdf_args));
        }
        // Also read after any conversion, for the byte comparison at the end.
        std::string plain = read_file(dir + "/plain.pdf");
        command_run run =
            run_with_args(dir, joined(path.options, {"--strip", "plain.pdf", "mixed.pdf"}));
        ASSERT_EQ(run.status, 0) << run.err;
        // Finding nothing to take away is still a success: the output is written and the line says
        // 0.
        EXPECT_NE(run.out.find("plain.pdf: numbers taken from 0 bookmarks into plain.num.pdf " +
                               std::string(path.how)),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("mixed.pdf: numbers taken from 3 bookmarks into mixed.num.pdf"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(summary_of_file(dir + "/plain.num.pdf"), plain_titles);
        EXPECT_EQ(summary_of_file(dir + "/mixed.num.pdf"),
                  "1.2 Deeper [3 Shallower; Kept]; 2-Dash [ Two spaces]; 3; ; 5Five [5.1.Dot]");
        EXPECT_EQ(titles_of(mutool_outline(dir + "/mixed.num.pdf")),
                  titles_of(qpdf_outline(dir + "/mixed.num.pdf")));
        // An update with nothing to change leaves the input as it was.
        if (!path.options.empty() || *path.qpdf_args) {
            EXPECT_EQ(read_file(dir + "/plain.num.pdf"), plain);
        }
    }
}

// -i makes the numbered file itself plain again.
TEST(e2e_strip, in_place_of_the_numbered_file) {
    std::string dir = make_temp_dir();
    write_file(dir + "/thesis.pdf", build_outline_pdf(thesis));
    // Stripping has to be given the same -a 4, or the annexes would keep their letters.
    ASSERT_EQ(run_with_args(dir, {"-a", "4", "-i", "thesis.pdf"}).status, 0);
    command_run run = run_with_args(dir, {"--strip", "-a", "4", "-i", "thesis.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("thesis.pdf: numbers taken from 13 bookmarks into thesis.pdf (", 0), 0u)
        << run.out;
    // With -i no second file may be left, neither an output nor a temporary one.
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"thesis.pdf"});
    EXPECT_EQ(summary_of_file(dir + "/thesis.pdf"), plain_titles);
    EXPECT_EQ(qpdf_check(dir + "/thesis.pdf", true), std::vector<std::string>{});
}

TEST(e2e_strip, options_that_choose_numbers_are_usage_errors) {
    struct row {
        std::vector<std::string> args;
        std::string error;
    };
    // The message names the option as it was typed, -c or --close, whichever side of --strip it
    // stands on. A value of 0 still counts as given. In the row with three more options, -q is
    // allowed beside --strip, and --close is named because it comes before --depth.
    const row rows[] = {
        {{"--strip", "-c"}, "--strip and -c cannot be given together"},
        {{"-s", "0", "--strip"}, "--strip and -s cannot be given together"},
        {{"--strip", "--skip=1"}, "--strip and --skip cannot be given together"},
        {{"--strip", "--renumber"}, "--strip and --renumber cannot be given together"},
        {{"--strip", "-f"}, "--strip and -f cannot be given together"},
        {{"--strip", "--start=1"}, "--strip and --start cannot be given together"},
        {{"--strip", "--depth", "2"}, "--strip and --depth cannot be given together"},
        {{"--strip", "--unnumbered=index"}, "--strip and --unnumbered cannot be given together"},
        {{"--strip", "--open-level=1"}, "--strip and --open-level cannot be given together"},
        {{"--strip", "-q", "--close", "--depth=1"}, "--strip and --close cannot be given together"},
        {{"--strip=yes"}, "option '--strip' doesn't allow a value"},
    };
    // One directory serves all rows, as none may write to it; a file left by one row would fail
    // the listing check.
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", build_outline_pdf(thesis));
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        command_run run = run_with_args(dir, joined(r.args, {"doc.pdf"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "number-bookmarks: " + r.error +
                               "\nTry 'number-bookmarks --help' for more information.\n");
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"doc.pdf"});
    }
}

}  // namespace
