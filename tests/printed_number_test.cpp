/*
 * Checks the grammar that decides whether a few printed words are a section number, and what its
 * parts are. A helper splits a text at spaces and pairs each word with its folded form, as
 * read_number takes them. The table then compares status, kind, parts and the text to show,
 * including the second reading of letters that are also roman numerals. A last test measures the
 * dash at the end of a word in bytes.
 */
#include "printed/printed_number.h"

#include <gtest/gtest.h>

#include "printed_pages.h"

namespace {

// Runs of spaces give no empty words, and an empty text gives an empty list. After the last word
// the position becomes size + 1, which ends the loop.
number_reading read_text(const std::string& text) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) pieces.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Both lists are complete before any pair is made, so no later push_back can move the strings
    // the pairs are built from. The lists run in parallel: word i and folded form i belong
    // together.
    std::vector<std::string> folded;
    for (const std::string& p : pieces) folded.push_back(test_fold(p));
    std::vector<number_word> words;
    for (size_t i = 0; i < pieces.size(); ++i) words.push_back({pieces[i], folded[i]});
    return read_number(words);
}

// The text keeps the printed spelling without closing punctuation, while the parts hold values:
// "Section 3.01" gives the parts 3 and 1 but keeps "3.01". "CHAPTER 3:" keeps its capitals and
// loses the colon.
TEST(printed_number, grammar) {
    struct row {
        const char* words;
        number_read status;
        number_kind kind;
        std::vector<int64_t> parts;
        const char* text;
        // Empty when there is just one reading. "C.2" is read as roman first, with the parts 100
        // and 2, and the letter reading gives 3 and 2; the parts after the first are the same in
        // both.
        std::vector<int64_t> letter_parts;  // I, V, X, C: the letter reading too
    };
    const auto n = number_read::number;
    const auto d = number_kind::decimal, l = number_kind::letter, r = number_kind::roman;
    const auto no = number_read::none, other = number_read::other_script_digits;
    // Fills the kind column of rows that are not numbers, where it is not compared.
    const auto k0 = number_kind::none;
    // clang-format off
    const row rows[] = {
        {"3", n, d, {3}, "3", {}},
        {"0", n, d, {0}, "0", {}},
        {"3.2", n, d, {3, 2}, "3.2", {}},
        {"1.2.3.", n, d, {1, 2, 3}, "1.2.3", {}},
        {"07", n, d, {7}, "07", {}},
        {"A", n, l, {1}, "A", {}},
        {"A.1", n, l, {1, 1}, "A.1", {}},
        {"b", n, l, {2}, "b", {}},
        {"D", n, l, {4}, "D", {}},   // D, L and M read as letters only
        {"L", n, l, {12}, "L", {}},
        {"IV", n, r, {4}, "IV", {}},
        {"xii", n, r, {12}, "xii", {}},
        {"XLIX", n, r, {49}, "XLIX", {}},
        {"II.3", n, r, {2, 3}, "II.3", {}},
        {"I", n, r, {1}, "I", {9}},
        {"v", n, r, {5}, "v", {22}},
        {"X", n, r, {10}, "X", {24}},
        {"C", n, r, {100}, "C", {3}},
        {"C.2", n, r, {100, 2}, "C.2", {3, 2}},
        {"3:", n, d, {3}, "3", {}},
        {"3.", n, d, {3}, "3", {}},
        {"3\xE2\x80\x94", n, d, {3}, "3", {}},  // an em dash
        {"3 \xE2\x80\x93", n, d, {3}, "3", {}},  // an en dash, a word of its own
        {"3 :", n, d, {3}, "3", {}},
        {"Chapter 3", n, d, {3}, "Chapter 3", {}},
        {"CHAPTER 3:", n, d, {3}, "CHAPTER 3", {}},
        {"Appendix A", n, l, {1}, "Appendix A", {}},
        {"Appendix B.2.", n, l, {2, 2}, "Appendix B.2", {}},
        {"Part II", n, r, {2}, "Part II", {}},
        {"Section 4.1 -", n, d, {4, 1}, "Section 4.1", {}},
        {"Annex C", n, r, {100}, "Annex C", {3}},
        {"Kapitel 4", n, d, {4}, "Kapitel 4", {}},
        {"Anhang B", n, l, {2}, "Anhang B", {}},
        {"Chapitre 2", n, d, {2}, "Chapitre 2", {}},
        {"Annexe A", n, l, {1}, "Annexe A", {}},
        {"Cap\xC3\xADtulo 5", n, d, {5}, "Cap\xC3\xADtulo 5", {}},
        {"Ap\xC3\xA9ndice A", n, l, {1}, "Ap\xC3\xA9ndice A", {}},
        {"Secci\xC3\xB3n 2", n, d, {2}, "Secci\xC3\xB3n 2", {}},
        {"Capitolo 3", n, d, {3}, "Capitolo 3", {}},
        {"Ap\xC3\xAAndice B", n, l, {2}, "Ap\xC3\xAAndice B", {}},
        {"Se\xC3\xA7\xC3\xA3o 1", n, d, {1}, "Se\xC3\xA7\xC3\xA3o 1", {}},
        {"Hoofdstuk 6", n, d, {6}, "Hoofdstuk 6", {}},
        {"Bijlage A", n, l, {1}, "Bijlage A", {}},
        {"Teil III", n, r, {3}, "Teil III", {}},
        // Not numbers: labels, list items, dates, words.
        {"Figure 3", no, k0, {}, "", {}},
        {"Table 2.1", no, k0, {}, "", {}},
        {"(a)", no, k0, {}, "", {}},
        {"1)", no, k0, {}, "", {}},
        {"12/05/2020", no, k0, {}, "", {}},
        {"2020-05-12", no, k0, {}, "", {}},
        {"3rd", no, k0, {}, "", {}},
        {"IIII", no, k0, {}, "", {}},
        {"VX", no, k0, {}, "", {}},
        {"Mix", no, k0, {}, "", {}},
        {"mix", no, k0, {}, "", {}},
        {"di", no, k0, {}, "", {}},
        {"AB", no, k0, {}, "", {}},
        {"1..2", no, k0, {}, "", {}},
        {".", no, k0, {}, "", {}},
        {"3 4", no, k0, {}, "", {}},
        {"Chapter", no, k0, {}, "", {}},
        {"Chapter Chapter 3", no, k0, {}, "", {}},
        {"Figure 3 :", no, k0, {}, "", {}},
        {"2020", no, k0, {}, "", {}},  // years: dates, not numbers
        {"12.05.2020", no, k0, {}, "", {}},
        {"999", n, d, {999}, "999", {}},
        {"Section 3.01", n, d, {3, 1}, "Section 3.01", {}},
        {"1.2.3.4.5.6.7.8.9.10.11", no, k0, {}, "", {}},
        {"", no, k0, {}, "", {}},
        // Digits of other scripts: Arabic-Indic, Devanagari, fullwidth.
        {"\xD9\xA3", other, k0, {}, "", {}},
        {"3.\xD9\xA2", other, k0, {}, "", {}},
        {"Chapter \xE0\xA5\xA8", other, k0, {}, "", {}},
        {"\xEF\xBC\x91", other, k0, {}, "", {}},
    };
    // clang-format on
    for (const row& row : rows) {
        SCOPED_TRACE(row.words);
        const number_reading got = read_text(row.words);
        EXPECT_EQ(got.status, row.status);
        // For the rejected rows the status is the whole expectation. They include near misses such
        // as "IIII", "1..2" and "2020", which is refused as a year while "999" is accepted.
        if (row.status != number_read::number) continue;
        EXPECT_EQ(got.number.kind, row.kind);
        EXPECT_EQ(got.number.parts, row.parts);
        EXPECT_EQ(got.number.text, row.text);
        // The flag must be set exactly when a second reading is listed, so a lone "D" or "IV" must
        // leave it unset.
        EXPECT_EQ(got.letter_or_roman, !row.letter_parts.empty());
        EXPECT_EQ(got.letter_parts, row.letter_parts);
    }
}

// The result counts bytes and not characters, so that a caller can cut the dash off: 1 for the
// ASCII hyphen, 2 for the soft hyphen, 3 for U+2010. U+2016 begins with the same two bytes as
// U+2010, so the third byte has to be checked too. The empty text and the lone continuation byte
// are shorter than the longer dashes and must give 0.
TEST(printed_number, dash_lengths) {
    EXPECT_EQ(trailing_dash_length("Intro-"), 1u);
    EXPECT_EQ(trailing_dash_length("Intro\xC2\xAD"), 2u);
    EXPECT_EQ(trailing_dash_length("Intro\xE2\x80\x90"), 3u);
    EXPECT_EQ(trailing_dash_length("Intro\xE2\x80\x96"), 0u);  // U+2016, a double bar
    EXPECT_EQ(trailing_dash_length("Intro"), 0u);
    EXPECT_EQ(trailing_dash_length(""), 0u);
    EXPECT_EQ(trailing_dash_length("\x80"), 0u);
}

}  // namespace
