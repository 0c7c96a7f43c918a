// Section numbers for the outline: 1, 1.2, 1.2.3, and after the top-level
// number `last_decimal` the annex letters A, A.1, B ... up to Y (or on past
// Z, with the command line's further schemes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/message_log.h"
#include "reading/outline_model.h"
#include "reading/run_status.h"

// The last decimal top-level number when no annexes are asked for: past
// any real outline's top level, so letters never begin.
inline constexpr int32_t no_annexes_last_decimal = 9999;

// How the numbers are chosen; the dialogue's answers.
struct numbering_rules {
    int32_t skip_count = 0;  // leading bookmarks, in tree order, left unnumbered
    int32_t last_decimal = no_annexes_last_decimal;  // the top-level bookmark after this one is "A"
    bool close_all = false;                          // every bookmark is written closed
    // The command line's further schemes; the defaults are the dialogue's.
    bool letters_past_z = false;  // annexes go on AA, AB ... rather than stopping before Z
    int32_t depth = 0;            // only levels 1 to depth take numbers; 0: every level
    int64_t start = 1;            // the first top-level number
    bool final_dot = false;       // "1.2." rather than "1.2"
    std::string annex_word;       // top-level annexes read "WORD A"
    // An item whose trimmed title matches one of these (RE2 syntax, whole
    // title, any case) is passed over with the items below it: they take no
    // number and are not counted, by the skip or by their siblings.
    std::vector<std::string> unnumbered;
    // Each title that is numbered first loses a number of the form written
    // at its depth that it already begins with (see numbered_titles.h).
    bool renumber = false;
    // No number is written: each reached title that begins with a number of
    // its depth, in the form these rules write (see number_forms::exact),
    // loses it and its space. `numbered` then counts those titles.
    bool strip = false;
    // Count the numbered titles that already begin with such a number.
    bool count_old_numbers = false;
    // Levels 1 to open_level open, deeper ones closed (see `counts`); -1
    // keeps each item's state.
    int32_t open_level = -1;
};

struct numbering {
    // The numbers to write in front of the titles, each ended by a NUL, and
    // by item index where its number starts and its length (see
    // number_of), -1 when the title stays as it is: one string for all, as a
    // million small ones would cost a million allocations.
    std::string number_text;
    std::vector<int64_t> number_start;
    // By item index: true for the items the tree reaches from the root.
    std::vector<bool> reached;
    bool close_all = false;  // as the rules said
    // By item index: how many bytes of the title's decoded text, after its
    // byte-order mark, give way to the number (an old number being
    // replaced, or taken away where the item has no number). Empty, or 0,
    // when none do.
    std::vector<int64_t> drop;
    int64_t numbered = 0;          // titles given a number
    int64_t looking_numbered = 0;  // of those, the ones that began with one already
    // By item index, with rules.open_level: the /Count each item then
    // carries, the root's included. Empty when states are kept.
    std::vector<int64_t> counts;
};

// number_start holds a number's start shifted left by this many bits and
// its length below them, or `number_length_unknown` for a longer one (a
// deep hostile outline's), whose length is found by its NUL.
inline constexpr int number_length_bits = 16;
inline constexpr int64_t number_length_unknown = (int64_t{1} << number_length_bits) - 1;

// The number of item `index`; empty when its title stays as it is.
inline std::string_view number_of(const numbering& numbers, size_t index) {
    int64_t packed = numbers.number_start[index];
    if (packed < 0) return {};
    const char* text = numbers.number_text.c_str() + (packed >> number_length_bits);
    int64_t length = packed & number_length_unknown;
    if (length == number_length_unknown) return text;
    return {text, static_cast<size_t>(length)};
}

// True when item `index`'s title is written changed: numbered, or its old
// number taken away.
inline bool title_changes(const numbering& numbers, size_t index) {
    return numbers.number_start[index] >= 0 ||
           (index < numbers.drop.size() && numbers.drop[index] > 0);
}

// The /Count a writer gives item `index`, whose count as read is `count`:
// that of --open-level when it chose one; else that count, negated when
// every bookmark is to be closed and it was open.
inline int64_t written_count(const numbering& numbers, size_t index, int64_t count) {
    if (index < numbers.counts.size()) return numbers.counts[index];
    return numbers.close_all && count > 0 ? -count : count;
}

// Numbers the tree that starts at the root's first child, in depth-first
// order; the first `skip_count` bookmarks keep their titles. An item reached
// twice (a cycle, a shared child) is numbered once. Returns no_first_item,
// after its message, when the root has no first child. `image` is the file
// the model was read from, where titles held in it are matched against
// rules.unnumbered.
run_status number_outline(const outline_model& model, const numbering_rules& rules,
                          numbering* result, message_log* log, std::string_view image = {});
