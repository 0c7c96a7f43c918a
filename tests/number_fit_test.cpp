/*
 * Checks which printed numbers fit_numbers keeps, given the order of the entries and their
 * parents. The table test writes an outline as short text items, turns them into entries through
 * read_number, and folds the outcomes into a string with one letter per item, so a row's
 * expectation lines up with its input. The long-run test fills in the entries itself and counts
 * what is kept.
 */
#include "printed/number_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parent is an index into the same list, with -1 for the top level, so inserting an item in a
// row shifts the indexes after it. The number must not be null, since a string_view is made from
// it.
struct item {
    int32_t parent;
    const char* number;  // as printed; "" for none
};

fit_entry entry_of(const item& it) {
    fit_entry e;
    e.parent = it.parent;
    const std::string_view text = it.number;
    if (text.empty()) return e;
    const number_word word{text, text};
    const number_reading r = read_number(std::span<const number_word>(&word, 1));
    // A failed reading is reported with its text but does not stop here: the ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_EQ(r.status, number_read::number) << it.number;
    e.has_number = true;
    e.kind = r.number.kind;
    e.parts = r.number.parts;
    e.letter_or_roman = r.letter_or_roman;
    e.letter_parts = r.letter_parts;
    return e;
}

// One letter per entry: k kept, l kept read as a letter, x did not fit, - no number.
std::string outcomes(const std::vector<item>& items) {
    std::vector<fit_entry> entries;
    for (const item& it : items) entries.push_back(entry_of(it));
    std::string out;
    for (const fit_outcome o : fit_numbers(entries)) {
        out += o == fit_outcome::kept             ? 'k'
               : o == fit_outcome::kept_as_letter ? 'l'
               : o == fit_outcome::did_not_fit    ? 'x'
                                                  : '-';
    }
    return out;
}

// The rows expect the longest rising run to be kept and, between runs of equal length, the one
// with the smaller end: 1, 2, 17, 3 holds two runs of three, and 17 is dropped. Below a numbered
// parent, a longer number must begin with the parent's, so 4.1 under 3 is dropped, unless the
// parent itself did not fit.
TEST(number_fit, siblings_and_parents) {
    struct row {
        const char* what;
        std::vector<item> items;
        const char* expected;
    };
    // clang-format off
    const row rows[] = {
        {"rising", {{-1, "1"}, {-1, "2"}, {-1, "3"}}, "kkk"},
        {"gaps allowed", {{-1, "1"}, {-1, "3"}, {-1, "7"}}, "kkk"},
        {"a page number among them", {{-1, "1"}, {-1, "2"}, {-1, "17"}, {-1, "3"}}, "kkxk"},
        {"a list item's 1 later on", {{-1, "1"}, {-1, "2"}, {-1, "1"}, {-1, "3"}}, "kkxk"},
        {"falling: the smaller kept", {{-1, "3"}, {-1, "2"}}, "xk"},
        {"equal numbers do not rise", {{-1, "2"}, {-1, "2"}}, "xk"},
        {"unnumbered between", {{-1, "1"}, {-1, ""}, {-1, "2"}}, "k-k"},
        {"a new kind starts afresh", {{-1, "4"}, {-1, "5"}, {-1, "A"}, {-1, "B"}}, "kkkk"},
        {"front matter in roman, then decimal",
         {{-1, "i"}, {-1, "ii"}, {-1, "1"}, {-1, "2"}}, "kkkk"},
        {"roman parts: I and V read as roman",
         {{-1, "I"}, {-1, "II"}, {-1, "III"}, {-1, "IV"}, {-1, "V"}}, "kkkkk"},
        {"appendices: C read as a letter", {{-1, "A"}, {-1, "B"}, {-1, "C"}, {-1, "D"}}, "kklk"},
        {"appendices: I read as a letter", {{-1, "G"}, {-1, "H"}, {-1, "I"}, {-1, "J"}}, "kklk"},
        {"X after A to W", {{-1, "V"}, {-1, "W"}, {-1, "X"}}, "lkl"},
        {"C alone reads as a letter, I alone as roman", {{-1, "C"}, {0, "I"}}, "lk"},
        {"neither run holds it", {{-1, "D"}, {-1, "E"}, {-1, "C"}, {-1, "ii"}, {-1, "iii"}}, "kkxkk"},
        {"lower-case roman", {{-1, "iii"}, {-1, "iv"}, {-1, "v"}, {-1, "vi"}}, "kkkk"},
        {"children begin with the parent's number",
         {{-1, "3"}, {0, "3.1"}, {0, "3.2"}, {0, "4.1"}}, "kkkx"},
        {"one part among children that begin with the parent's number",
         {{-1, "3"}, {0, "3.1"}, {0, "17"}, {0, "3.2"}, {0, "A"}}, "kkxkk"},
        {"a child's number must be longer than its parent's",
         {{-1, "3.1"}, {0, "3.1"}, {0, "3.1.1"}}, "kxk"},
        {"a parent without a number: siblings only",
         {{-1, ""}, {0, "2.1"}, {0, "2.2"}, {0, "2.4"}}, "-kkk"},
        {"a flat outline rises as a whole",
         {{-1, "1"}, {-1, "1.1"}, {-1, "1.2"}, {-1, "2"}, {-1, "2.1"}}, "kkkkk"},
        {"a letter's children", {{-1, "A"}, {0, "A.1"}, {0, "A.2"}, {0, "1.1"}}, "kkkx"},
        {"the parent's reading decides the child's",
         {{-1, "A"}, {-1, "B"}, {-1, "C"}, {2, "C.1"}, {2, "C.2"}}, "kklll"},
        {"a parent that did not fit vouches for nothing",
         {{-1, "1"}, {-1, "2"}, {-1, "1"}, {2, "1.1"}, {2, "5.1"}}, "kkxkk"},
        {"one-part children of a numbered parent: siblings only",
         {{-1, ""}, {-1, "II"}, {1, "3"}, {1, "4"}}, "-kkk"},
        {"a parent index not before its child stands for the top level",
         {{5, "1"}, {0, "2"}, {-7, "3"}}, "kkk"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(outcomes(r.items), r.expected);
    }
}

// The longest rising run is found in n log n: a long run with noise in it.
TEST(number_fit, long_runs) {
    // Of the 20000 entries, 2000 are a stray 1 and the other 18000 rise. A stray 1 cannot extend a
    // run that has already begun with 1, so exactly the rising ones are kept.
    std::vector<fit_entry> entries;
    for (int64_t i = 1; i <= 20000; ++i) {
        fit_entry e;
        e.has_number = true;
        e.kind = number_kind::decimal;
        e.parts = {i % 10 == 0 ? 1 : i};  // every tenth a list item's "1"
        entries.push_back(e);
    }
    const std::vector<fit_outcome> out = fit_numbers(entries);
    size_t kept = 0;
    for (const fit_outcome o : out) kept += o == fit_outcome::kept ? 1 : 0;
    EXPECT_EQ(kept, 18000u);
}

}  // namespace
