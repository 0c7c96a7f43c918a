/*
 * Checks how existing numbers in titles are recognised, how title bytes are decoded to UTF-8, and
 * which counts an outline gets for a given open level. The number tests give a title and the
 * number of groups expected at its depth, and compare the length of the prefix that counts as its
 * number. Most tests walk a table of rows, while the open-state test shares the outline from
 * small_tree.
 */
#include "numbering/numbered_titles.h"

#include <gtest/gtest.h>

#include "numbering/open_states.h"
#include "reading/title_text.h"

namespace {

// The length covers the number, an optional final dot and the white space after it, so "12
// \tIntro" gives 2 + 2 + 1 = 5. It is 0 when the title does not start with a number of exactly
// `groups` groups, or when the digits run straight into a word, as in "3Com".
TEST(numbered_titles, leading_numbers_of_each_depth) {
    struct row {
        const char* text;
        int64_t groups;
        bool letter_runs;
        const char* annex_word;
        int64_t length;
    };
    const row rows[] = {
        {"3 Intro", 1, false, "", 2},
        {"3. Intro", 1, false, "", 3},
        {"12  \tIntro", 1, false, "", 5},
        {"0 Start", 1, false, "", 2},
        {"C Annex", 1, false, "", 2},
        {"C. Annex", 1, false, "", 3},
        {"3", 1, false, "", 1},
        {"3.", 1, false, "", 2},
        {"3Com", 1, false, "", 0},
        {"3.1 Scope", 1, false, "", 0},  // a deeper number on a top-level title
        {"3.1 Scope", 2, false, "", 4},
        {"C.2. Terms", 2, false, "", 5},
        {"3 Scope", 2, false, "", 0},
        {"3.1.4 Deep", 3, false, "", 6},
        {"3.1.x Deep", 3, false, "", 0},
        {"c Lower", 1, false, "", 0},
        {"AB Annex", 1, false, "", 0},  // letter runs only where annexes go past Z
        {"AB Annex", 1, true, "", 3},
        {"AB.2 Terms", 2, true, "", 5},
        {"Appendix C Terms", 1, false, "Appendix", 11},
        {"Appendix C. Terms", 1, false, "Appendix", 12},
        {"Appendix Terms", 1, false, "Appendix", 0},
        {"Appendix C.1 Terms", 2, false, "Appendix", 0},  // the word is for the top level
        {"", 1, false, "", 0},
        {" 3 Intro", 1, false, "", 0},
        {"2001 Results", 1, false, "", 5},
        {"99999999999999999999 Big", 1, false, "", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // A fresh number_forms per row leaves the fields not set here at their defaults.
        number_forms forms;
        forms.letter_runs = r.letter_runs;
        forms.annex_word = r.annex_word;
        EXPECT_EQ(leading_number_length(r.text, r.groups, forms), r.length);
    }
}

// The exact form, which --strip takes away: what the numbering writes with
// the same settings, and its one space.
TEST(numbered_titles, exact_forms_only) {
    struct row {
        const char* text;
        int64_t groups;
        bool letters;
        const char* annex_word;
        bool final_dot;
        int64_t length;
    };
    // One space belongs to the number and has to be there, so "3" gives 0 and "3 " gives 2. The
    // final dot must be present when final_dot is set and absent when it is not. With an annex
    // word, a top-level letter needs the word, but "3 Intro" and "C.1 Terms" do not: "Appendix C.
    // " is 8 + 1 + 1 + 1 + 1 = 12.
    const row rows[] = {
        {"3 Intro", 1, false, "", false, 2},
        {"3  Intro", 1, false, "", false, 2},  // the second space was the title's
        {"3\tIntro", 1, false, "", false, 0},
        {"3", 1, false, "", false, 0},
        {"3 ", 1, false, "", false, 2},
        {"3. Intro", 1, false, "", false, 0},
        {"3. Intro", 1, false, "", true, 3},
        {"3 Intro", 1, false, "", true, 0},
        {"3.1. Scope", 2, false, "", true, 5},
        {"C Annex", 1, false, "", false, 0},
        {"C Annex", 1, true, "", false, 2},
        {"C.2 Terms", 2, true, "", false, 4},
        {"AB Annex", 1, true, "", false, 3},
        {"Appendix C Terms", 1, true, "Appendix", false, 11},
        {"C Terms", 1, true, "Appendix", false, 0},
        {"3 Intro", 1, true, "Appendix", false, 2},
        {"C.1 Terms", 2, true, "Appendix", false, 4},
        {"Appendix C. Terms", 1, true, "Appendix", true, 12},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        number_forms forms;
        forms.exact = true;
        forms.letter_runs = r.letters;
        forms.annex_word = r.annex_word;
        forms.final_dot = r.final_dot;
        EXPECT_EQ(leading_number_length(r.text, r.groups, forms), r.length);
    }
}

// A final dot opens no further group, and the dot inside the word "App." does not separate groups
// either.
TEST(numbered_titles, groups_of_written_numbers) {
    EXPECT_EQ(number_groups("3"), 1);
    EXPECT_EQ(number_groups("3."), 1);
    EXPECT_EQ(number_groups("3.1.2."), 3);
    EXPECT_EQ(number_groups("App. C."), 1);
}

// Both bounds must hold: 2 of 4 is just enough, 2 of 5 is under half, and 1 of 1 is fewer than
// two.
TEST(numbered_titles, looks_numbered_from_half_and_two) {
    EXPECT_FALSE(looks_numbered({1, 1}));
    EXPECT_TRUE(looks_numbered({4, 2}));
    EXPECT_FALSE(looks_numbered({5, 2}));
    EXPECT_FALSE(looks_numbered({0, 0}));
}

TEST(title_text, decoding_each_encoding) {
    struct row {
        const char* name;
        std::string decoded;
        std::string utf8;
        int64_t unit;
    };
    // A leading byte order mark selects UTF-16 or UTF-8 and is left out of the result; undefined
    // bytes become U+FFFD one by one. The literals are split before "A" and "Caf" because a hex
    // escape would swallow those letters as digits. The explicit length of 10 keeps the zero bytes
    // that would otherwise end the string.
    const row rows[] = {
        {"ASCII", "Intro", "Intro", 1},
        {"Latin letters", "Caf\xE9", "Caf\xC3\xA9", 1},
        {"typographic signs", "\x80\x84\x93\xA0",
         "\xE2\x80\xA2\xE2\x80\x94\xEF\xAC\x81\xE2\x82\xAC", 1},
        {"spacing accents", "\x18\x1F", "\xCB\x98\xCB\x9C", 1},
        {"undefined bytes", std::string("\x9F\x7F", 2), "\xEF\xBF\xBD\xEF\xBF\xBD", 1},
        {"UTF-16BE",
         std::string("\xFE\xFF\x00"
                     "A\x00\xE9\xD8\x3D\xDE\x00",
                     10),
         "A\xC3\xA9\xF0\x9F\x98\x80", 2},
        {"UTF-16LE",
         std::string("\xFF\xFE"
                     "A\x00\xE9\x00\x3D\xD8\x00\xDE",
                     10),
         "A\xC3\xA9\xF0\x9F\x98\x80", 2},
        {"UTF-8",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9",
         "Caf\xC3\xA9", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        title_text text = decode_title_text(r.decoded);
        EXPECT_EQ(text.utf8, r.utf8);
        EXPECT_EQ(text.unit, r.unit);
    }
}

// Root 0 with A [A1 [A1a], A2] and B.
outline_model small_tree() {
    // By index: 1 is A, 2 is A1, 3 is A1a, 4 is A2 and 5 is B.
    outline_model model;
    model.items.resize(6);
    model.items[0].first_child = 1;
    model.items[1].first_child = 2;
    model.items[1].next_sibling = 5;
    model.items[2].first_child = 3;
    model.items[2].next_sibling = 4;
    return model;
}

TEST(open_states, counts_for_each_level) {
    outline_model model = small_tree();
    // At level 0 the root shows A and B, and closed A holds -2 for A1 and A2. Level 1 opens A, so
    // the root shows 4. Level 2 opens A1 as well, which adds one to A and to the root.
    EXPECT_EQ(counts_for_open_level(model, 0), (std::vector<int64_t>{2, -2, -1, 0, 0, 0}));
    EXPECT_EQ(counts_for_open_level(model, 1), (std::vector<int64_t>{4, 2, -1, 0, 0, 0}));
    EXPECT_EQ(counts_for_open_level(model, 2), (std::vector<int64_t>{5, 3, 1, 0, 0, 0}));
    // A cycle back to the first item is not followed.
    model.items[4].first_child = 1;
    // Level 9 is deeper than the tree and gives the same counts as level 2; item 4 still counts 0
    // despite its link.
    EXPECT_EQ(counts_for_open_level(model, 9), (std::vector<int64_t>{5, 3, 1, 0, 0, 0}));
}

}  // namespace
