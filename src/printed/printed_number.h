// The numbers a heading prints before its title: dotted decimal (1, 1.2, 1.2.),
// letters (A, A.1, a), roman numerals (I, IV, xii), each with or without a
// word such as "Chapter" or "Anhang" before it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class number_kind : uint8_t { none, decimal, letter, roman };

struct printed_number {
    std::string text;  // as printed, trailing ':' '.' or dash dropped ("Appendix A", "3.2", "IV")
    number_kind kind = number_kind::none;
    std::vector<int64_t> parts;  // 3.2 -> {3, 2}; A.1 -> {1, 1}; IV -> {4}
    bool same_line = false;      // before the title on its line, or on the line above
};

// One word as the grammar reads it: the text as printed, and folded (NFKC case
// folding, dashes removed) for the table of words.
struct number_word {
    std::string_view text;
    std::string_view folded;
};

enum class number_read : uint8_t { none, number, other_script_digits };

struct number_reading {
    number_read status = number_read::none;
    printed_number number;  // when status == number
    // I, V, X and C (either case) read as a letter or as a roman numeral: number
    // holds the roman reading and letter_parts the letter's.
    bool letter_or_roman = false;
    std::vector<int64_t> letter_parts;
};

// Reads the words, all of them, as one number: [table word] number [':' '.' or dash].
number_reading read_number(std::span<const number_word> words);

// Whether the folded word is one of the table's (Chapter, Part, Appendix, ...).
bool is_number_word(std::string_view folded);

// Whether the text is one of the hyphens and dashes the folding removes
// (U+002D, U+00AD, U+2010-2015) at its end; returns its length in bytes, or 0.
size_t trailing_dash_length(std::string_view text);
