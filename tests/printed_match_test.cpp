/*
 * Checks how bookmarks are paired with the headings printed on their pages, and which number each
 * heading carries. A test describes pages as lines with a text, a font size and a position, builds
 * one target per bookmark with its page, optional top and folded title, and hands all of them to
 * match_printed in a single call. The results come back in the order of the targets, so they are
 * compared by index. The first tests look at single headings, the later ones at columns, a whole
 * outline with parents, and pages with thousands of titles.
 */
#include <gtest/gtest.h>

#include "printed/heading_match.h"
#include "printed_pages.h"

namespace {

// Stands for a destination without a top; match_one turns it into has_top being false. It must
// stay outside the range of real tops used in the cases.
constexpr double no_top = -1;

// One page's lines, one title to look for on it, and the expected outcome. The lines are given in
// reading order, which matters when the number stands on the line above its title.
struct heading_case {
    const char* what;
    std::vector<line_spec> lines;
    const char* title;  // as printed; folded as the helper would
    double top;         // no_top: the destination gives none
    printed_why why;
    // Without the trailing dot or colon of the print: "3.2." is expected as "3.2", and "Appendix
    // A:" as "Appendix A".
    const char* number;  // when numbered
    // True also when the number is a separate block on the title's baseline, false when it comes
    // from the line above.
    bool same_line;
};

// Target and page share index 0, so the text is always available to the matcher. There is one
// target and therefore one result, which front() takes.
printed_match match_one(const std::vector<line_spec>& lines, const char* title, double top) {
    bookmark_target t;
    t.page = 0;
    t.has_top = top != no_top;
    t.top = top;
    // The matcher expects a title that is folded already; this is what lets "Results" match a
    // printed "RESULTS".
    t.folded_title = test_fold(title);
    return match_printed({t}, {make_page(0, lines)}).front();
}

// The cases go from plain numbers, through layouts where the number is elsewhere or is no number
// at all, to the choice between several places that print the title. A line above counts only if
// it is near, not in a smaller font and holds nothing but the number: "Chapter 3" at 100 is taken
// for a title at 145 but not for one at 200.
TEST(heading_match, one_bookmark_on_its_page) {
    const auto numbered = printed_why::numbered, no_number = printed_why::no_number;
    // Two "Method" headings at 100 and 500 show how the top decides. A top of 480 picks the one at
    // 500, and 90 picks the one at 100. A top of 110 still picks 100, because a heading may start
    // up to a line height above it. With 700 nothing lies below, so the choice is made as if there
    // were no top: the largest font wins, 14 against 12. Equal fonts with different numbers give
    // printed_twice, and equal numbers are no conflict.
    const auto not_on_page = printed_why::not_on_page, twice = printed_why::printed_twice;
    // clang-format off
    const heading_case cases[] = {
        {"a number before the title", {{"3.2 Method", 14, 100}}, "Method", no_top, numbered, "3.2", true},
        {"with a trailing dot", {{"3.2. Method", 14, 100}}, "Method", no_top, numbered, "3.2", true},
        {"a word and a colon", {{"Appendix A: Data", 14, 100}}, "Data", no_top, numbered, "Appendix A", true},
        {"a dash between", {{"4 \xE2\x80\x94 Results", 14, 100}}, "Results", no_top, numbered, "4", true},
        {"upper case, folded", {{"5 RESULTS", 14, 100}}, "Results", no_top, numbered, "5", true},
        {"roman", {{"IV Theory", 14, 100}}, "Theory", no_top, numbered, "IV", true},
        {"no number printed", {{"Preface", 14, 100}}, "Preface", no_top, no_number, "", false},
        {"Chapter 3 on the line above",
         {{"Chapter 3", 20.7, 100}, {"Results", 24.9, 145}}, "Results", no_top, numbered, "Chapter 3", false},
        {"Chapter 1 at LaTeX's distance above its title",
         {{"Chapter 1", 24.8, 158}, {"Features", 24.8, 234}}, "Features", no_top, numbered, "Chapter 1", false},
        {"the number on the title's baseline in a block of its own",
         {{"3.", 12, 317, 72}, {"the version and exit.", 11, 296, 100}, {"Lexical conventions", 12, 317, 95}},
         "Lexical conventions", no_top, numbered, "3", true},
        {"spaced otherwise round its signs",
         {{"7.7 ers::Stream < Device > Reference", 11, 100}}, "ers::Stream< Device > Reference", no_top,
         numbered, "7.7", true},
        {"a running head's page number above, far to the side",
         {{"31", 9, 43, 514}, {"Detailed Description", 10.8, 73, 106}}, "Detailed Description", no_top,
         no_number, "", false},
        {"a chapter heading sharing its line with the page number",
         {{"1 Installing it 2", 18, 40}, {"the body text runs on", 10, 80}, {"and on here", 10, 92}},
         "Installing it", no_top, numbered, "1", true},
        {"the line above too far up",
         {{"Chapter 3", 20, 100}, {"Results", 20, 200}}, "Results", no_top, no_number, "", false},
        {"the line above in a smaller font: a page number",
         {{"17", 9, 100}, {"Results", 14, 112}}, "Results", no_top, no_number, "", false},
        {"the line above holds more than a number",
         {{"see 3", 14, 100}, {"Results", 14, 116}}, "Results", no_top, no_number, "", false},
        {"a title quoted in the body",
         {{"as the Method shows, we", 10, 100}}, "Method", no_top, not_on_page, "", false},
        {"a title after a figure's label",
         {{"Figure 3 Results of the run", 10, 100}}, "Results of the run", no_top, not_on_page, "", false},
        {"a list item in parentheses", {{"(a) Method", 10, 100}}, "Method", no_top, not_on_page, "", false},
        {"a date before it", {{"2020-05-12 Release", 10, 100}}, "Release", no_top, not_on_page, "", false},
        {"a year before it", {{"2020 Annual report", 14, 100}}, "Annual report", no_top, not_on_page, "", false},
        {"only the start of a longer word", {{"2 Methodology", 14, 100}}, "Method", no_top, not_on_page, "", false},
        {"the start of a longer heading", {{"2 Method and data", 14, 100}}, "Method", no_top, numbered, "2", true},
        {"a title longer than its line",
         {{"3 Results and", 14, 100}, {"Discussion", 14, 116}}, "Results and Discussion", no_top,
         numbered, "3", true},
        {"hyphenated at the line's end",
         {{"4 Intro-", 14, 100}, {"duction to it", 14, 116}}, "Introduction to it", no_top,
         numbered, "4", true},
        {"hyphenated in the title as well",
         {{"6 Self-", 14, 100}, {"contained parts", 14, 116}}, "Self-contained parts", no_top,
         numbered, "6", true},
        {"a hyphen mid-line does not join",
         {{"7 Intro- duction", 14, 100}}, "Introduction", no_top, not_on_page, "", false},
        {"a contents entry with leaders",
         {{"1 Introduction ........ 3", 10, 100}}, "Introduction", no_top, not_on_page, "", false},
        {"a contents entry with its page number",
         {{"2.1 Method 17", 10, 100}}, "Method", no_top, not_on_page, "", false},
        {"a contents page above the heading",
         {{"1 Introduction .... 1", 10, 100}, {"2 Method .... 4", 10, 112},
          {"1 Introduction", 16, 300}}, "Introduction", 290, numbered, "1", true},
        {"a running head with its page number",
         {{"Results 17", 9, 40}, {"4 Results", 16, 300}}, "Results", 30, numbered, "4", true},
        {"a running head without one, no top: the largest font",
         {{"Results", 9, 40}, {"4 Results", 16, 300}}, "Results", no_top, numbered, "4", true},
        {"two headings: the one below the top",
         {{"2 Method", 14, 100}, {"5 Method", 14, 500}}, "Method", 480, numbered, "5", true},
        {"two headings: the nearer one",
         {{"2 Method", 14, 100}, {"5 Method", 14, 500}}, "Method", 90, numbered, "2", true},
        {"one line height above the top still counts",
         {{"2 Method", 14, 100}, {"5 Method", 14, 500}}, "Method", 110, numbered, "2", true},
        {"nothing below the top: judged as with none",
         {{"2 Method", 14, 100}, {"5 Method", 12, 500}}, "Method", 700, numbered, "2", true},
        {"no top, two in the largest font with different numbers",
         {{"2 Method", 14, 100}, {"5 Method", 14, 500}}, "Method", no_top, twice, "", false},
        {"no top, two with the same number",
         {{"2 Method", 14, 100}, {"2 Method", 14, 500}}, "Method", no_top, numbered, "2", true},
        {"no top, the larger of two",
         {{"2 Method", 10, 100}, {"5 Method", 14, 500}}, "Method", no_top, numbered, "5", true},
        {"the title's own number", {{"3 Results", 14, 100}}, "3 Results", no_top, numbered, "3", true},
        {"the title's own word and number",
         {{"Chapter 2 Scope", 14, 100}}, "Chapter 2 Scope", no_top, numbered, "Chapter 2", true},
        {"a title with another number", {{"3 Results", 14, 100}}, "2 Results", no_top, numbered, "3", true},
        {"a title with a number its heading does not print",
         {{"Results", 14, 100}}, "2 Results", no_top, no_number, "", false},
        {"written without spaces: Han",
         {{"2.1 \xE6\xA6\x82 \xE8\xA6\x81", 14, 100}}, "\xE6\xA6\x82\xE8\xA6\x81", no_top, numbered,
         "2.1", true},
        {"digits of another script",
         {{"\xD9\xA3 \xD8\xAA\xD8\xA7", 14, 100}}, "\xD8\xAA\xD8\xA7", no_top,
         printed_why::other_script_digits, "", false},
        {"an empty title", {{"3 Results", 14, 100}}, "", no_top, not_on_page, "", false},
    };
    // clang-format on
    for (const heading_case& c : cases) {
        SCOPED_TRACE(c.what);
        const printed_match m = match_one(c.lines, c.title, c.top);
        EXPECT_EQ(m.why, c.why);
        // The other outcomes carry no number to compare; their empty text and false are fillers.
        if (c.why != numbered) continue;
        EXPECT_EQ(m.number.text, c.number);
        EXPECT_EQ(m.number.same_line, c.same_line);
    }
}

// Two columns: poppler's reading order gives the left column first, so the
// right column's first heading has the left column's last line "before" it.
TEST(heading_match, two_columns_follow_reading_order) {
    // The "7" comes directly before "Right" in this order but stands at 700, while "Right" is at
    // 100. Taking the previous line without looking at its position would number the heading 7.
    const page_words page = make_page(0, {{"1 Left", 14, 100, 72},
                                          {"body text", 10, 120, 72},
                                          {"7", 10, 700, 72},
                                          {"Right", 14, 100, 320},
                                          {"3 Method", 14, 400, 320}});
    bookmark_target right;
    right.page = 0;
    right.folded_title = "right";
    // The copy keeps the page; title and top are then replaced. The titles are written in lower
    // case here because they do not pass through test_fold.
    bookmark_target method = right;
    method.folded_title = "method";
    method.has_top = true;
    method.top = 390;
    const std::vector<printed_match> got = match_printed({right, method}, {page});
    EXPECT_EQ(got[0].why, printed_why::no_number);  // the "7" is far below, in another column
    EXPECT_EQ(got[1].why, printed_why::numbered);
    EXPECT_EQ(got[1].number.text, "3");
}

// The whole outline: destinations, pages not read, the fit, the readings.
TEST(heading_match, outline_as_printed) {
    // The pages are listed as 0, 2, 1, 8 on purpose: a bookmark's page has to be looked up by the
    // number each page carries and not by its place in this list. Page 5 is absent, which is how a
    // bookmark comes to have its text unavailable.
    const std::vector<page_words> pages = {
        make_page(0, {{"Contents", 16, 80},
                      {"1 Introduction ..... 2", 10, 100},
                      {"2 Method ..... 3", 10, 112},
                      {"Appendix A Data ..... 9", 10, 124}}),
        make_page(2, {{"Method", 9, 30},
                      {"2 Method", 16, 100},
                      {"2.1 Setup", 12, 300},
                      {"1. Setup of the list", 10, 400}}),
        make_page(1, {{"Introduction", 9, 30},
                      {"1 Introduction", 16, 100},
                      {"1.1 Scope", 12, 200},
                      {"17 Remarks", 12, 300}}),
        make_page(8, {{"Appendix A", 16, 100},
                      {"Data", 16, 124},
                      {"C.1 Tables", 12, 300},
                      {"Appendix C", 16, 500},
                      {"Codes", 16, 524}}),
    };
    // The parent is an index into this same table, -1 at the top level, so inserting a row shifts
    // the parents of the rows after it. A page of -1 means no destination. Whether a printed
    // number fits depends on the parent: 17 under 1, "1." under 2 and C.1 under Appendix A are all
    // found on the page and then turned down.
    struct bookmark {
        int32_t parent, page;
        double top;
        const char* title;
        printed_why why;
        const char* number;
        number_kind kind;
    };
    const auto ok = printed_why::numbered;
    // clang-format off
    const bookmark outline[] = {
        {-1, 0, 70, "Contents", printed_why::no_number, "", number_kind::none},
        {-1, 1, 90, "Introduction", ok, "1", number_kind::decimal},
        {1, 1, 190, "Scope", ok, "1.1", number_kind::decimal},
        {1, 1, 290, "Remarks", printed_why::did_not_fit, "", number_kind::none},  // 17 is not 1.x
        {-1, 2, 90, "Method", ok, "2", number_kind::decimal},
        {4, 2, 290, "Setup", ok, "2.1", number_kind::decimal},
        {4, 2, 390, "Setup of the list", printed_why::did_not_fit, "", number_kind::none},
        {-1, 5, 0, "Results", printed_why::text_unavailable, "", number_kind::none},
        {-1, -1, 0, "Index", printed_why::no_destination, "", number_kind::none},
        {-1, 8, 90, "Data", ok, "Appendix A", number_kind::letter},
        {9, 8, 290, "Tables", printed_why::did_not_fit, "", number_kind::none},  // not A.x
        {-1, 8, 490, "Codes", ok, "Appendix C", number_kind::letter},
        {-1, 2, 0, "Missing", printed_why::not_on_page, "", number_kind::none},
    };
    // clang-format on
    std::vector<bookmark_target> targets;
    for (const bookmark& b : outline) {
        bookmark_target t;
        t.parent = b.parent;
        t.page = b.page;
        // In this table a top of 0 means that none is given, unlike the -1 used with match_one.
        t.has_top = b.top != 0;
        t.top = b.top;
        t.folded_title = test_fold(b.title);
        targets.push_back(t);
    }
    const std::vector<printed_match> got = match_printed(targets, pages);
    // The loop below uses one index for both the results and the table, so a differing length must
    // end the test first.
    ASSERT_EQ(got.size(), targets.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(outline[i].title);
        EXPECT_EQ(got[i].why, outline[i].why);
        if (outline[i].why != ok) continue;
        EXPECT_EQ(got[i].number.text, outline[i].number);
        // The C of "Appendix C" can be read as the roman 100 or as the third letter. Here the
        // letter is expected, in line with Appendix A at the same level.
        EXPECT_EQ(got[i].number.kind, outline[i].kind);
    }
}

// A big page with many bookmarks on it: each title is compared only with the
// lines that begin with its first word.
TEST(heading_match, many_titles_on_a_big_page) {
    // Each title has a first word of its own, and none has a top, so it is the text that leads to
    // the right line among 18000.
    std::vector<line_spec> lines;
    std::vector<bookmark_target> targets;
    std::vector<std::string> numbers;
    for (int i = 1; i <= 3000; ++i) {
        const std::string word = "w" + std::to_string(i);
        // The numbers are all different, so a title paired with the wrong line is noticed: 250
        // gives "3.50" and 3000 gives "31.0".
        numbers.push_back(std::to_string(i / 100 + 1) + "." + std::to_string(i % 100));
        lines.push_back({numbers.back() + " " + word + " heading", 12, 10.0 * i});
        // These lines hold the title's first word too, but at their end, and so must not be taken
        // for the heading.
        for (int j = 0; j < 5; ++j) lines.push_back({"body text of " + word, 10, 10.0 * i + 2});
        bookmark_target t;
        t.page = 0;
        t.folded_title = word + " heading";
        targets.push_back(t);
    }
    const std::vector<printed_match> got = match_printed(targets, {make_page(0, lines)});
    // Entry 0 belongs to the title w1, since the lists are filled from 1. The assertions stop at
    // the first mismatch instead of printing thousands of them.
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].why, printed_why::numbered) << i;
        ASSERT_EQ(got[i].number.text, numbers[i]);
    }
}

// The same with each number in a block of its own on its title's baseline,
// after every title in the reading order (as pdfTeX's headings may come).
TEST(heading_match, many_numbers_beside_their_titles) {
    std::vector<line_spec> lines;
    std::vector<bookmark_target> targets;
    std::vector<std::string> numbers;
    for (int i = 1; i <= 3000; ++i) {
        const std::string word = "w" + std::to_string(i);
        numbers.push_back(std::to_string(i / 100 + 1) + "." + std::to_string(i % 100));
        // The title starts at 100 across, which leaves room for its number at 50. The rows are 30
        // apart, so that neighbouring baselines stay distinct.
        lines.push_back({word + " heading", 12, 30.0 * i, 100});
        lines.push_back({"body text of " + word, 10, 30.0 * i + 14});
        bookmark_target t;
        t.page = 0;
        t.folded_title = word + " heading";
        targets.push_back(t);
    }
    // Appended after all titles and body lines, so the line before a title is never its number.
    // What ties the two together is the equal height, 30 times i.
    for (int i = 1; i <= 3000; ++i) lines.push_back({numbers[size_t(i - 1)], 12, 30.0 * i, 50});
    const std::vector<printed_match> got = match_printed(targets, {make_page(0, lines)});
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].why, printed_why::numbered) << i;
        ASSERT_EQ(got[i].number.text, numbers[i]);
        // A separate block on the same baseline counts as the same line.
        ASSERT_TRUE(got[i].number.same_line);
    }
}

}  // namespace

// In two columns poppler may read a heading's number after the other
// column's line on its baseline ("... graph. 3.2"), and the title later:
// the number is still the one beside the title, not the title's "A".
TEST(heading_match, a_number_ending_the_other_columns_line) {
    // The number is first laid out as the last word of the left column's line and moved
    // afterwards. In this way it keeps its place in the reading order, before "Direct write",
    // while its position changes.
    page_words page = make_page(0, {{"of that serialization graph. 3.2", 9, 490, 72},
                                    {"Direct write", 9, 508, 72},
                                    {"A Theory of Mind", 11, 490, 343}});
    const text_word* title = nullptr;
    // The pointer stays valid below, because the next loop changes words in place and does not add
    // or remove any.
    for (const text_word& w : page.words)
        if (w.text == "A") title = &w;
    ASSERT_NE(title, nullptr);
    // The box from 318 to 332 ends just left of the title at 343. Height and font size are copied
    // from the title, so that the number lies on its baseline and looks like part of the heading.
    for (text_word& w : page.words) {
        if (w.text != "3.2") continue;
        w.x0 = 318;
        w.x1 = 332;
        w.y0 = title->y0;
        w.y1 = title->y1;
        w.font_size = title->font_size;
    }
    bookmark_target t;
    t.page = 0;
    t.folded_title = "a theory of mind";
    const printed_match got = match_printed({t}, {page}).front();
    // "A" alone would read as a letter number, so the text has to be checked as well as the
    // outcome.
    EXPECT_EQ(got.why, printed_why::numbered);
    EXPECT_EQ(got.number.text, "3.2");
    EXPECT_TRUE(got.number.same_line);
}
