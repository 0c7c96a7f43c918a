// What the numbering is asked for and what it gives: the rules, and by item
// the number each title takes and the /Count each item is written with.
// The writers of both paths read a numbering through this header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The last decimal top-level number when no annexes are asked for: past
// any real outline's top level, so letters never begin.
inline constexpr int32_t no_annexes_last_decimal = 9999;

// The two /Count rules that close every bookmark (see written_count).
enum class close_rule : uint8_t {
    standard,        // the root's count never negative, a closed item's minus what reopening shows
    negate_as_read,  // each count as read negated, the root's included
};

// The numbers a document prints before its headings, by outline item:
// the key is the item's object number times 65536 plus its generation (see
// printed_key). Only the items to be given a number are in it.
struct printed_number_entry {
    std::string text;          // as printed ("3.2", "Appendix A", "IV"), UTF-8
    bool decimal = false;      // a dotted decimal number, which --dot ends with a dot
    int64_t old_length = 0;    // bytes of the UTF-8 title taken by another number and its space
    bool same_number = false;  // that number is this one in another form: it always gives way
};
struct printed_numbers {
    std::unordered_map<int64_t, printed_number_entry> by_item;
};

inline int64_t printed_key(int64_t object_number, int64_t generation) {
    return object_number * 65536 + (generation & 0xFFFF);
}

// How the numbers are chosen; the dialogue's answers.
struct numbering_rules {
    int32_t skip_count = 0;  // leading bookmarks, in tree order, left unnumbered
    int32_t last_decimal = no_annexes_last_decimal;  // the top-level bookmark after this one is "A"
    bool close_all = false;                          // every bookmark is written closed
    close_rule closing = close_rule::standard;       // the /Count rule close_all writes by
    // The command line's further schemes; the defaults are the dialogue's.
    bool letters_past_z = false;  // annexes go on AA, AB ... rather than stopping before Z
    int32_t depth = 0;            // only levels 1 to depth take numbers; 0: every level
    int64_t start = 1;            // the first top-level number
    bool final_dot = false;       // "1.2." rather than "1.2"
    std::string annex_word;       // top-level annexes read "WORD A"
    // The level numbered first, counted from 1 at the top: the levels above
    // it keep their titles and level from_level takes 1, 2, 3 on through
    // them, as a book numbers its chapters across its parts. The skip, the
    // annexes, the start and the depth count from that level.
    int32_t from_level = 1;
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
    // The numbers the headings print (--as-printed): each item in the table
    // takes its own, the others none; depth and `unnumbered` still limit the
    // items looked at. Null: numbers by position.
    std::shared_ptr<const printed_numbers> printed;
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
    // By item index: how many bytes of the title's decoded text, after its
    // byte-order mark, give way to the number (an old number being
    // replaced, or taken away where the item has no number). Empty, or 0,
    // when none do.
    std::vector<int64_t> drop;
    int64_t numbered = 0;          // titles given a number
    int64_t looking_numbered = 0;  // of those, the ones that began with one already
    // How the items' /Count values are written (see written_count): by
    // item index, the root's included, the counts an open level or the
    // standard's close-all gives; empty when none does. With
    // `negate_read_counts`, the dialogue's close-all, each count as read
    // negated instead.
    std::vector<int64_t> counts;
    bool negate_read_counts = false;
};

// The most bytes the numbers may take in all. A number repeats its parent's
// and adds a part, so an outline's numbers grow as the square of its depth:
// past this (an outline some 16,000 levels deep) it is refused before the
// numbers, and the titles and output they make, take the machine's memory.
inline constexpr int64_t max_number_text = int64_t{256} << 20;

// number_start holds a number's start shifted left by this many bits and
// its length below them, or `number_length_unknown` for a longer one (a
// deep hostile outline's), whose length is found by its NUL.
// No risk of overflow: a start shifted left by 16 bits reaches INT64_MAX only
// past 2^47 bytes of number_text (128 TiB); add_number asserts it.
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

// The /Count a writer gives item `index`, whose count as read is `count`;
// the in-place section writer and the update writer both take it from
// here. Closing every bookmark has two rules, and rules.closing says which
// one number_outline set up. The command line's -c and --open-level follow
// the standard on both paths, so that viewers show what was asked: the
// root's count is never negative, and a closed item's is minus the number
// of items reopening it shows (its children, when they are closed too);
// those counts come from the tree, made once into numbers.counts. The
// dialogue keeps the rule its "Y" has always written, byte for byte as its
// tests pin it: each count as read negated, the root's included, which
// needs no table.
inline int64_t written_count(const numbering& numbers, size_t index, int64_t count) {
    if (index < numbers.counts.size()) return numbers.counts[index];
    return numbers.negate_read_counts && count > 0 ? -count : count;
}
