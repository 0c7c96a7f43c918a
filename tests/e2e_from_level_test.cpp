// --from-level through the built binary: a title at the top, and parts whose
// chapters are numbered on across them, on both paths, read back by qpdf and
// MuPDF; numbered again with --renumber, and stripped back to the titles
// they had.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"
#include "update_readers.h"

namespace {

// One bookmark at the top holds the whole document.
const std::vector<fixture_bookmark> report = {
    {lit("Annual Report 2026"),
     {{lit("Contents"), {}},
      {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {{lit("Limits"), {}}}}}},
      {lit("Method"), {{lit("Data"), {}}}},
      {lit("Results"), {}}}},
};
const std::string report_titles =
    "Annual Report 2026 [Contents; Introduction [Purpose; Scope [Limits]]; Method [Data]; "
    "Results]";

// Front matter, two parts holding chapters, appendices and an index.
const std::vector<fixture_bookmark> book = {
    {lit("Preface"), {}},
    {lit("Part I Ground"), {{lit("Origins"), {{lit("Sources"), {}}}}, {lit("Terms"), {}}}},
    {lit("Part II Work"), {{lit("Design"), {}}, {lit("Build"), {{lit("Tools"), {}}}}}},
    {lit("Appendices"), {{lit("Tables"), {{lit("Units"), {}}}}, {lit("Forms"), {}}}},
    {lit("Index"), {}},
};
const std::string book_titles =
    "Preface; Part I Ground [Origins [Sources]; Terms]; Part II Work [Design; Build [Tools]]; "
    "Appendices [Tables [Units]; Forms]; Index";

// The file as each path takes it: as built (rewritten in place), and in
// object streams by qpdf (numbered by an update).
struct path_case {
    const char* name;
    const char* qpdf_args;  // empty: the file as built
    const char* how;        // in the line printed
};
const path_case paths[] = {
    {"in place", "", "(rewritten in place, "},
    {"object streams", "--object-streams=generate", "(update appended)"},
};

// The outline's titles as qpdf reads them, states left out: [ ] for every
// bookmark with children.
std::string titles_only(const std::string& path) {
    std::string titles = summary_of_file(path);
    std::replace(titles.begin(), titles.end(), '{', '[');
    std::replace(titles.begin(), titles.end(), '}', ']');
    return titles;
}

TEST(e2e_from_level, numbered_from_a_lower_level_on_both_paths_and_stripped_back) {
    struct row {
        const char* name;
        const std::vector<fixture_bookmark>* outline;
        const std::string* plain;
        std::vector<std::string> options;  // the numbering
        std::vector<std::string> form;     // the options that give the numbers' form
        int64_t numbered;
        std::string titles;  // as qpdf reads them, states included
    };
    const std::vector<std::string> level2 = {"--from-level=2"};
    const std::vector<std::string> appendix = {"--from-level", "2", "-a", "4",
                                               "--annex-word=Appendix"};
    const row rows[] = {
        {"a title's children from 1", &report, &report_titles, level2, level2, 8,
         "Annual Report 2026 [1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope [2.2.1 Limits]]; "
         "3 Method [3.1 Data]; 4 Results]"},
        {"a title, its contents skipped, with dots",
         &report,
         &report_titles,
         {"-s", "1", "--dot", "--from-level=2"},
         {"--dot", "--from-level=2"},
         7,
         "Annual Report 2026 [Contents; 1. Introduction [1.1. Purpose; 1.2. Scope [1.2.1. "
         "Limits]]; 2. Method [2.1. Data]; 3. Results]"},
        {"a title, its contents passed over, two levels, closed",
         &report,
         &report_titles,
         {"--from-level=2", "--unnumbered=contents", "--depth=2", "-c"},
         level2,
         6,
         "Annual Report 2026 {Contents; 1 Introduction {1.1 Purpose; 1.2 Scope {Limits}}; "
         "2 Method {2.1 Data}; 3 Results}"},
        {"chapters on across parts", &book, &book_titles, level2, level2, 9,
         "Preface; Part I Ground [1 Origins [1.1 Sources]; 2 Terms]; Part II Work [3 Design; "
         "4 Build [4.1 Tools]]; Appendices [5 Tables [5.1 Units]; 6 Forms]; Index"},
        {"appendices after chapter 4", &book, &book_titles, appendix, appendix, 9,
         "Preface; Part I Ground [1 Origins [1.1 Sources]; 2 Terms]; Part II Work [3 Design; "
         "4 Build [4.1 Tools]]; Appendices [Appendix A Tables [A.1 Units]; Appendix B Forms]; "
         "Index"},
        {"from 0, the top level open and the rest closed",
         &book,
         &book_titles,
         {"--from-level=2", "--start=0", "--open-level=1"},
         level2,
         9,
         "Preface; Part I Ground [0 Origins {0.1 Sources}; 1 Terms]; Part II Work [2 Design; "
         "3 Build {3.1 Tools}]; Appendices [4 Tables {4.1 Units}; 5 Forms]; Index"},
    };
    for (const path_case& path : paths) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", " + path.name);
            std::string dir = make_temp_dir();
            std::string input = dir + "/in.pdf";
            write_file(input, build_outline_pdf(*r.outline));
            if (*path.qpdf_args) {
                ASSERT_TRUE(convert_file(input, path.qpdf_args));
            }
            std::string before = read_file(input);

            command_run listed = run_with_args(dir, joined(r.options, {"--list", "in.pdf"}));
            EXPECT_EQ(listed.status, 0) << listed.err;
            command_run run = run_with_args(dir, joined(r.options, {"in.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out.rfind("in.pdf: " + std::to_string(r.numbered) +
                                        " bookmarks numbered into in.num.pdf " + path.how,
                                    0),
                      0u)
                << run.out;
            std::string out = dir + "/in.num.pdf";
            EXPECT_EQ(summary_of_file(out), r.titles);
            EXPECT_EQ(titles_of(mutool_outline(out)), titles_of(qpdf_outline(out)));
            EXPECT_EQ(qpdf_check(out, true), qpdf_check(input, true));
            if (*path.qpdf_args) {
                EXPECT_EQ(read_file(out).substr(0, before.size()), before);
            }
            // --list showed what was written.
            EXPECT_EQ(listed.out, run_with_args(dir, {"--list", "-s", "99", "in.num.pdf"}).out);

            // Numbered again with --renumber, no title changes.
            run = run_with_args(dir,
                                joined(r.options, {"--renumber", "-o", "again.pdf", "in.num.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(summary_of_file(dir + "/again.pdf"), r.titles);

            // Stripped with the options that gave the numbers' form, the titles are
            // those the file had.
            run = run_with_args(dir, joined(r.form, {"--strip", "-o", "plain.pdf", "in.num.pdf"}));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out.rfind("in.num.pdf: numbers taken from " + std::to_string(r.numbered) +
                                        " bookmarks into plain.pdf",
                                    0),
                      0u)
                << run.out;
            EXPECT_EQ(titles_only(dir + "/plain.pdf"), *r.plain);
            EXPECT_EQ(titles_of(mutool_outline(dir + "/plain.pdf")),
                      titles_of(qpdf_outline(dir + "/plain.pdf")));
        }
    }
}

// Without --from-level, --strip takes away numbers of the depth counted
// from the top: a chapter's "3 " under its part is not one, so it stays.
TEST(e2e_from_level, strip_without_it_leaves_the_numbers_below_the_top) {
    std::string dir = make_temp_dir();
    write_file(dir + "/book.pdf", build_outline_pdf(book));
    ASSERT_EQ(run_with_args(dir, {"--from-level=2", "-i", "book.pdf"}).status, 0);
    command_run run = run_with_args(dir, {"--strip", "-l", "book.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "  Preface\n"
              "- Part I Ground\n"
              "  - 1 Origins\n"
              "      1.1 Sources\n"
              "    2 Terms\n"
              "- Part II Work\n"
              "    3 Design\n"
              "  - 4 Build\n"
              "      4.1 Tools\n"
              "- Appendices\n"
              "  - 5 Tables\n"
              "      5.1 Units\n"
              "    6 Forms\n"
              "  Index\n");
}

// One -i run under the title at the top, then one more, refused as numbered.
TEST(e2e_from_level, in_place_then_refused_as_already_numbered) {
    std::string dir = make_temp_dir();
    write_file(dir + "/report.pdf", build_outline_pdf(report));
    command_run run = run_with_args(dir, {"--from-level=2", "-i", "report.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"report.pdf"});
    std::string numbered = summary_of_file(dir + "/report.pdf");
    EXPECT_EQ(numbered.rfind("Annual Report 2026 [1 Contents; 2 Introduction", 0), 0u) << numbered;
    run = run_with_args(dir, {"--from-level=2", "-i", "report.pdf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("report.pdf: already numbered (8 of 8 titles begin with a number)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(summary_of_file(dir + "/report.pdf"), numbered);
}

TEST(e2e_from_level, usage_errors) {
    const std::vector<std::vector<std::string>> rows = {
        {"--from-level=0"}, {"--from-level", "-1"}, {"--from-level=two"},
        {"--from-level="},  {"--from-level=2x"},
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/t.pdf", build_outline_pdf(book));
    for (const std::vector<std::string>& args : rows) {
        std::string value = args.size() > 1 ? args[1] : args[0].substr(args[0].find('=') + 1);
        SCOPED_TRACE(value);
        command_run run = run_with_args(dir, joined(args, {"t.pdf"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "number-bookmarks: invalid value '" + value +
                               "' for --from-level: a whole number from 1 up is needed\n"
                               "Try 'number-bookmarks --help' for more information.\n");
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"t.pdf"});
    }
    command_run run = run_with_args(dir, {"t.pdf", "--from-level"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "number-bookmarks: option '--from-level' requires a value\n"
              "Try 'number-bookmarks --help' for more information.\n");
}

}  // namespace
