// Titles that already begin with a section number: recognising the numbers
// this tool writes, so that a file is not numbered twice and a number can be
// replaced rather than doubled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/numbering.h"
#include "reading/outline_model.h"

// Which forms of number a title may begin with, besides 3, C, 3.1 and C.2
// with an optional final dot.
struct number_forms {
    bool letter_runs = false;  // annexes past Z: AA, AB ... as well as single letters
    std::string annex_word;    // top-level annexes may read "WORD C"
    // Only the form the numbering writes with these settings (for taking
    // numbers away): capital letters only with letter_runs, at the top level
    // only after the annex word when there is one; the final dot exactly when
    // `final_dot`; then one space, the only white space taken with it.
    bool exact = false;
    bool final_dot = false;
};

// The length of the number that `text` begins with, followed by its optional
// final dot and the white space after it, when the number has `groups`
// dot-separated groups: the first decimal digits or capital letters, the
// others decimal digits. 0 when the text does not begin so; a number that is
// the whole text counts too, but not in the exact form.
int64_t leading_number_length(std::string_view text, int64_t groups, const number_forms& forms);

// How many groups `number` (a number as the numbering writes it) has.
int64_t number_groups(std::string_view number);

struct old_numbers {
    int64_t numbered = 0;          // titles the numbering gives a number
    int64_t looking_numbered = 0;  // of those, the ones that begin with one already
};

// Looks at every title that `numbers` numbers. With `renumber`, sets
// numbers->drop so that each such title loses the number it begins with.
// Counts in `looking_numbered` the titles that begin with one.
old_numbers find_old_numbers(const outline_model& model, std::string_view image,
                             const number_forms& forms, bool renumber, numbering* numbers);

// True when so many of the titles look numbered already (at least half, and
// at least two) that numbering them again would most likely double their
// numbers.
bool looks_numbered(const old_numbers& counts);
