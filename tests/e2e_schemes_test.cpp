// The command line's numbering schemes on one tree of front matter, three
// levels of chapters, annexes and back matter, read back by qpdf.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

// Each test builds a small PDF with a known outline in a temporary directory, runs the command
// line tool on it and compares what comes back with literal expectations. The tree below feeds
// three of the tests. It has 9 top-level bookmarks and 15 in all, and the tables of expected
// titles and counts depend on its order and shape, so a change here means changing them too. Where
// a test goes through both ways of writing, in place and with --append, the same expectations hold
// for each.
const std::vector<fixture_bookmark> thesis = {
    {lit("Abstract"), {}},
    {lit("Contents"), {}},
    {lit("Introduction"),
     {{lit("Background"), {{lit("History"), {}}, {lit("Scope"), {}}}}, {lit("Aims"), {}}}},
    {lit("Method"), {{lit("Data"), {}}}},
    {lit("Results"), {}},
    {lit("Glossary"), {{lit("Terms"), {}}}},
    {lit("Symbols"), {}},
    {lit("References"), {}},
    {lit("Index"), {}},
};

// The titles are Abstract and Contents, so these patterns match only if case is ignored.
const std::string front = "--unnumbered=abstract|CONTENTS";
// Given as a second --unnumbered beside the one above, so the rows that use both need repeated
// options to add up. If the later one replaced the earlier, Abstract would take number 1.
const std::string back = "--unnumbered=references|index";

// Every row runs once for each way of writing, in two stages: the fresh file is numbered and its
// titles compared, then that output is numbered again with the same options. The second stage
// needs the numbers a scheme writes to be recognised under that scheme and replaced.
TEST(e2e_schemes, titles_of_each_option_set_and_renumbering_them_again) {
    struct row {
        const char* name;
        std::vector<std::string> options;
        std::string titles;
    };
    // The part shared by rows that leave the front matter bare, by pattern or by -s 2, and number
    // from 1 at full depth. It ends without a separator, so each row adds its own "; ".
    const std::string chapters =
        "1 Introduction [1.1 Background [1.1.1 History; 1.1.2 Scope]; 1.2 Aims]; 2 Method [2.1 "
        "Data]; "
        "3 Results";
    // -a gives the number of the last ordinary chapter, not how many there are: with --start=0 and
    // -a 2, Introduction, Method and Results take 0, 1 and 2, and Glossary becomes A. With -s 1
    // and -a 2, Contents is 1 and Introduction 2, so Method is already A. A chapter passed over by
    // a pattern uses up no number and its children stay bare: without Method, Results is 2 and
    // Data has no number. Square brackets hold the children of an open bookmark, braces those of a
    // closed one.
    const row rows[] = {
        {"no scheme",
         {},
         "1 Abstract; 2 Contents; 3 Introduction [3.1 Background [3.1.1 History; 3.1.2 Scope]; "
         "3.2 Aims]; 4 Method [4.1 Data]; 5 Results; 6 Glossary [6.1 Terms]; 7 Symbols; "
         "8 References; 9 Index"},
        {"front and back matter",
         {front, back},
         "Abstract; Contents; " + chapters +
             "; 4 Glossary [4.1 Terms]; 5 Symbols; References; Index"},
        {"annexes",
         {front, back, "-a", "3"},
         "Abstract; Contents; " + chapters +
             "; A Glossary [A.1 Terms]; B Symbols; References; Index"},
        {"annex word",
         {front, back, "-a", "3", "--annex-word=Appendix"},
         "Abstract; Contents; " + chapters +
             "; Appendix A Glossary [A.1 Terms]; Appendix B Symbols; References; Index"},
        {"dots",
         {front, back, "--dot", "-a", "3", "--annex-word", "Annex"},
         "Abstract; Contents; 1. Introduction [1.1. Background [1.1.1. History; 1.1.2. Scope]; "
         "1.2. Aims]; 2. Method [2.1. Data]; 3. Results; Annex A. Glossary [A.1. Terms]; "
         "Annex B. Symbols; References; Index"},
        {"depth 1",
         {front, back, "--depth=1"},
         "Abstract; Contents; 1 Introduction [Background [History; Scope]; Aims]; 2 Method [Data]; "
         "3 Results; 4 Glossary [Terms]; 5 Symbols; References; Index"},
        {"depth 2",
         {front, back, "--depth", "2"},
         "Abstract; Contents; 1 Introduction [1.1 Background [History; Scope]; 1.2 Aims]; "
         "2 Method [2.1 Data]; 3 Results; 4 Glossary [4.1 Terms]; 5 Symbols; References; Index"},
        {"start at 0 with annexes",
         {front, back, "--start=0", "-a", "2"},
         "Abstract; Contents; 0 Introduction [0.1 Background [0.1.1 History; 0.1.2 Scope]; "
         "0.2 Aims]; 1 Method [1.1 Data]; 2 Results; A Glossary [A.1 Terms]; B Symbols; "
         "References; Index"},
        {"skip rather than patterns",
         {"-s", "2"},
         "Abstract; Contents; " + chapters +
             "; 4 Glossary [4.1 Terms]; 5 Symbols; 6 References; "
             "7 Index"},
        {"skip, back matter and annexes",
         {"-s", "1", back, "-a", "2"},
         "Abstract; 1 Contents; 2 Introduction [2.1 Background [2.1.1 History; 2.1.2 Scope]; "
         "2.2 Aims]; A Method [A.1 Data]; B Results; C Glossary [C.1 Terms]; D Symbols; "
         "References; Index"},
        {"a chapter in the middle passed over",
         {front, back, "--unnumbered=method"},
         "Abstract; Contents; 1 Introduction [1.1 Background [1.1.1 History; 1.1.2 Scope]; "
         "1.2 Aims]; Method [Data]; 2 Results; 3 Glossary [3.1 Terms]; 4 Symbols; References; "
         "Index"},
        {"closed, with a depth",
         {"-c", front, back, "--depth=1", "--dot"},
         "Abstract; Contents; 1. Introduction {Background {History; Scope}; Aims}; 2. Method "
         "{Data}; "
         "3. Results; 4. Glossary {Terms}; 5. Symbols; References; Index"},
    };
    // Each scheme on both paths: rewritten in place, and by an appended update.
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{}, std::vector<std::string>{"--append"}}) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name + std::string(path.empty() ? "" : ", appended"));
            // A new directory for each run keeps one scheme's thesis.num.pdf or again.pdf from
            // standing in for another's.
            std::string dir = make_temp_dir();
            write_file(dir + "/thesis.pdf", build_outline_pdf(thesis));
            std::vector<std::string> options = joined(path, r.options);
            command_run run = run_with_args(dir, joined(options, {"thesis.pdf"}));
            // Fatal, since the checks below read the file that this run has to leave.
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(summary_of_file(dir + "/thesis.num.pdf"), r.titles);
            // Compared with what qpdf says of the input, so that anything it reports about the
            // fixture itself does not count against the tool.
            EXPECT_EQ(qpdf_problems(dir + "/thesis.num.pdf", true),
                      qpdf_problems(dir + "/thesis.pdf", true));
            // Numbering the output again with --renumber changes no title.
            run = run_with_args(
                dir, joined(options, {"--renumber", "-o", "again.pdf", "thesis.num.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            // Numbers put on top of the old ones, such as "1 1 Introduction", would show here.
            EXPECT_EQ(summary_of_file(dir + "/again.pdf"), r.titles);
        }
    }
}

// With -a 1 the first of the 30 chapters is 1 and the other 29 are annexes: S2 to S27 take A to Z,
// and S28 to S30 take AA, AB and AC.
TEST(e2e_schemes, annexes_past_z_take_double_letters) {
    std::vector<fixture_bookmark> outline;
    for (int i = 1; i <= 30; ++i) outline.push_back({lit("S" + std::to_string(i)), {}});
    // A child of the last annex shows the double letter as the start of a deeper number, AC.1, and
    // gives S30 the "- " sign of an open bookmark in the listing.
    outline.back().kids.push_back({lit("Last"), {}});
    std::string dir = make_temp_dir();
    write_file(dir + "/many.pdf", build_outline_pdf(outline));
    command_run run = run_with_args(dir, {"-l", "-a", "1", "--dot", "many.pdf"});
    std::string expected = "  1. S1\n";
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // i counts letters from 0, while titles count from 1 and S1 is a chapter, hence i + 2: i = 0
    // pairs A with S2, and i = 25 pairs Z with S27.
    for (int i = 0; i < 26; ++i)
        expected += std::string("  ") + letters[i] + ". S" + std::to_string(i + 2) + "\n";
    expected += "  AA. S28\n  AB. S29\n- AC. S30\n    AC.1. Last\n";
    EXPECT_EQ(run.out, expected);
    // This run writes many.num.pdf and leaves out --dot, so the titles checked below read "AA S28"
    // and not "AA. S28".
    run = run_with_args(dir, {"-a", "1", "many.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = run_with_args(dir, {"-a", "1", "--renumber", "-o", "again.pdf", "many.num.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string titles = summary_of_file(dir + "/again.pdf");
    // Equality alone would also hold if both files were wrong in the same way, so the next check
    // pins the titles around the step from Z to AA.
    EXPECT_EQ(titles, summary_of_file(dir + "/many.num.pdf"));
    EXPECT_NE(titles.find("; Z S27; AA S28; AB S29; AC S30 [AC.1 Last]"), std::string::npos)
        << titles;
}

// An open bookmark has a positive /Count, the descendants then on view; a closed one has a
// negative count, those that opening it would show. The root counts every title on view. Bookmarks
// with children are open down to the given level and closed below it.
TEST(e2e_schemes, open_levels_set_every_count) {
    struct row {
        const char* level;
        std::string counts;
        std::string listing;
    };
    // At level 0 only the 9 top-level titles show. Level 1 adds 2 under Introduction and 1 each
    // under Method and Glossary, 9 + 2 + 1 + 1 = 13; Background stays closed, so its own 2 add
    // nothing above it. Level 2 opens Background, which raises Introduction to 2 + 2 = 4 and the
    // root to 15, the whole tree.
    const row rows[] = {
        {"0",
         "root=9; Abstract=0; Contents=0; Introduction=-2; Background=-2; History=0; Scope=0; "
         "Aims=0; Method=-1; Data=0; Results=0; Glossary=-1; Terms=0; Symbols=0; References=0; "
         "Index=0",
         "+ Introduction\n  + Background\n"},
        {"1",
         "root=13; Abstract=0; Contents=0; Introduction=2; Background=-2; History=0; Scope=0; "
         "Aims=0; Method=1; Data=0; Results=0; Glossary=1; Terms=0; Symbols=0; References=0; "
         "Index=0",
         "- Introduction\n  + Background\n"},
        {"2",
         "root=15; Abstract=0; Contents=0; Introduction=4; Background=2; History=0; Scope=0; "
         "Aims=0; Method=1; Data=0; Results=0; Glossary=1; Terms=0; Symbols=0; References=0; "
         "Index=0",
         "- Introduction\n  - Background\n"},
    };
    std::vector<fixture_bookmark> closed = thesis;
    // Index 2 is Introduction. Since it comes closed, levels 1 and 2 have to open it, so the
    // option must override the state found in the file.
    closed[2].open = false;
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        std::string dir = make_temp_dir();
        write_file(dir + "/thesis.pdf", build_outline_pdf(closed));
        // Skipping every bookmark leaves the titles as they are.
        std::vector<std::string> options = {"-s", "99", std::string("--open-level=") + r.level};
        command_run listed = run_with_args(dir, joined(options, {"-l", "thesis.pdf"}));
        // The text searched for begins with the Contents line, which ties r.listing to the lines
        // right after it.
        EXPECT_NE(listed.out.find("  Contents\n" + r.listing), std::string::npos) << listed.out;
        // The same counts on both paths.
        for (const char* path : {"in place", "--append"}) {
            SCOPED_TRACE(path);
            std::vector<std::string> args = joined(options, {"-o", "out.pdf", "thesis.pdf"});
            // "in place" is only a label for the trace, while "--append" is the option itself and
            // goes ahead of the others.
            if (std::string(path) == "--append") args.insert(args.begin(), path);
            command_run run = run_with_args(dir, args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(outline_counts(dir + "/out.pdf"), r.counts);
            EXPECT_EQ(qpdf_problems(dir + "/out.pdf", true),
                      qpdf_problems(dir + "/thesis.pdf", true));
        }
    }
}

// The /Count of object `number` of `path`, as qpdf reads it; "none" when absent.
std::string count_of_object(const std::string& path, int number) {
    std::string shown;
    run_command("qpdf --show-object=" + std::to_string(number) + " " + shell_quoted(path), &shown);
    size_t at = shown.find("/Count ");
    if (at == std::string::npos) return "none";
    // The key with its space is 7 characters long. In "<< /Count -1 >>" it is found at 3, the
    // value starts at 10 and the next space is at 12, so 12 - 3 - 7 = 2 characters, "-1", are
    // returned.
    return shown.substr(at + 7, shown.find_first_of(" >", at + 7) - at - 7);
}

// Beta is both the next item after Alpha and Alpha's first child: the
// numbers, the listing and the counts all take it once, under Alpha, on
// both paths (the counts once made Beta Alpha's sibling).
TEST(e2e_schemes, open_levels_count_the_tree_a_looping_outline_numbers) {
    // Object 4 is Alpha, with object 5 as both /Next and /First. The numbers 3, 4 and 5 are used
    // again below to look up the counts, so the two places must agree.
    const std::vector<fixture_object> objects = {
        {1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 2 0 R ", "/Outlines 3 0 R ", ">> "})},
        {2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ 6 0 R ] ", "/Count 1 ", ">> "})},
        {3, 0,
         lines({"<< ", "/Type /Outlines ", "/First 4 0 R ", "/Last 5 0 R ", "/Count 2 ", ">> "})},
        {4, 0,
         lines({"<< ", "/Title (Alpha) ", "/Parent 3 0 R ", "/Next 5 0 R ", "/First 5 0 R ",
                "/Last 5 0 R ", "/Count 1 ", "/Dest [ 6 0 R /Fit ] ", ">> "})},
        {5, 0,
         lines({"<< ", "/Title (Beta) ", "/Parent 4 0 R ", "/Prev 4 0 R ", "/Dest [ 6 0 R /Fit ] ",
                ">> "})},
        {6, 0,
         lines({"<< ", "/Type /Page ", "/Parent 2 0 R ", "/MediaBox [ 0 0 612 792 ] ", ">> "})},
    };
    struct row {
        const char* level;
        std::string listing, root, alpha;
    };
    // At level 0 only Alpha shows, so the root has 1 and Alpha -1 for its hidden child. At level 1
    // both show and the root has 2; taking Beta a second time as a sibling would make it 3.
    const row rows[] = {
        {"0", "+ 1 Alpha\n    1.1 Beta\n", "1", "-1"},
        {"1", "- 1 Alpha\n    1.1 Beta\n", "2", "1"},
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/loop.pdf", build_pdf(objects));
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        std::string level = std::string("--open-level=") + r.level;
        command_run listed = run_with_args(dir, {level, "-l", "loop.pdf"});
        // The whole output is compared, so a further line such as "2 Beta" would fail.
        EXPECT_EQ(listed.out, r.listing);
        for (const char* path : {"in place", "--append"}) {
            SCOPED_TRACE(path);
            std::vector<std::string> args = {level, "-o", "out.pdf", "loop.pdf"};
            if (std::string(path) == "--append") args.insert(args.begin(), path);
            command_run run = run_with_args(dir, args);
            ASSERT_EQ(run.status, 0) << run.err;
            // Looking up by number relies on both ways of writing keeping the input's object
            // numbers.
            EXPECT_EQ(count_of_object(dir + "/out.pdf", 3), r.root);
            EXPECT_EQ(count_of_object(dir + "/out.pdf", 4), r.alpha);
            // Beta has no children, so it must not gain a /Count.
            EXPECT_EQ(count_of_object(dir + "/out.pdf", 5), "none");
            EXPECT_EQ(qpdf_problems(dir + "/out.pdf", true),
                      qpdf_problems(dir + "/loop.pdf", true));
        }
    }
}

TEST(e2e_schemes, usage_errors) {
    struct row {
        std::vector<std::string> args;
        std::string error;
    };
    // The row with an empty --annex-word also gives -a, so that the missing annexes of the row
    // before it are not the cause. --start takes 0, where --depth begins at 1.
    const row rows[] = {
        {{"--unnumbered=(", "t.pdf"}, "invalid pattern '(' for --unnumbered: missing ): ("},
        {{"--annex-word=Appendix", "t.pdf"}, "--annex-word needs annexes (--annexes-after)"},
        {{"--annex-word=", "-a", "2", "t.pdf"}, "the word for --annex-word must be one word"},
        {{"-c", "--open-level=1", "t.pdf"}, "--close and --open-level cannot be given together"},
        {{"--depth=0", "t.pdf"},
         "invalid value '0' for --depth: a whole number from 1 up is needed"},
        {{"--depth=two", "t.pdf"},
         "invalid value 'two' for --depth: a whole number from 1 up is needed"},
        {{"--start=-1", "t.pdf"},
         "invalid value '-1' for --start: a whole number from 0 up is needed"},
        {{"--open-level", "x", "t.pdf"},
         "invalid value 'x' for --open-level: a whole number from 0 up is needed"},
        {{"--dot=1", "t.pdf"}, "option '--dot' doesn't allow a value"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        std::string dir = make_temp_dir();
        // The input exists in every row, which leaves the arguments as the reason to fail.
        write_file(dir + "/t.pdf", build_outline_pdf(thesis));
        command_run run = run_with_args(dir, r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "number-bookmarks: " + r.error +
                               "\nTry 'number-bookmarks --help' for more information.\n");
        // Neither an output nor a leftover temporary file may appear beside the input.
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"t.pdf"});
    }
}

// The patterns are UTF-8 and most titles here UTF-16 in either byte order, so matching needs them
// decoded first. Notes is in no pattern and takes 2 after Chapter. Its string is built with an
// explicit length, 2 bytes of mark and 5 * 2 of text, because its zero bytes would otherwise end
// it.
TEST(e2e_schemes, utf16_titles_match_after_decoding) {
    // "Contents" and "Préface" as UTF-16BE, one hex and one literal;
    // "Annexe" and "Notes" as UTF-16LE, one hex and one raw literal.
    std::vector<fixture_bookmark> outline = {
        {"<FEFF0043006F006E00740065006E00740073>", {}},
        {lit("\\376\\377\\000P\\000r\\000\\351\\000f\\000a\\000c\\000e"), {}},
        {lit("Chapter"), {}},
        {lit("  Index \t"), {}},
        {"<FFFE41006E006E00650078006500>", {}},
        {lit(std::string("\xFF\xFEN\0o\0t\0e\0s\0", 12)), {}},
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/u.pdf", build_outline_pdf(outline));
    // The literal is split after \xA9 because the letters of "face" are hex digits and would be
    // read as part of the escape. In the expected listing Index keeps its own leading spaces after
    // the two columns for the sign, and its tab comes out as a space.
    command_run run = run_with_args(dir, {"-l",
                                          "--unnumbered=contents|pr\xC3\xA9"
                                          "face|index|annexe",
                                          "u.pdf"});
    // Titles are matched with the white space at their ends trimmed.
    EXPECT_EQ(run.out,
              "  Contents\n  Pr\xC3\xA9"
              "face\n  1 Chapter\n    Index  \n  Annexe\n  2 Notes\n");
}

// The title is 1 << 20 = 1048576 letters with no b among them, so the pattern cannot match it: it
// takes number 1 and End takes 2.
TEST(e2e_schemes, a_long_title_against_a_pattern_takes_no_longer_than_a_file) {
    std::vector<fixture_bookmark> outline = {{lit(std::string(1 << 20, 'a')), {}},
                                             {lit("End"), {}}};
    std::string dir = make_temp_dir();
    write_file(dir + "/long.pdf", build_outline_pdf(outline));
    // The steady clock does not jump when the system time is set. The span covers the whole run,
    // with starting the program and reading the file.
    auto start = std::chrono::steady_clock::now();
    // A pattern that a backtracking matcher takes exponential time over.
    command_run run = run_with_args(dir, {"--unnumbered=(a|aa)*b", "-l", "long.pdf"});
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0) << run.err;
    // The expected tail is exactly 8 characters, which keeps the huge title out of the comparison.
    EXPECT_EQ(run.out.substr(run.out.size() - 8), "  2 End\n");
    EXPECT_LT(seconds, 10.0);
}

}  // namespace
