/*
 * Decides whether a few words form a printed number, and gives its kind, its parts and its text as
 * printed. read_number drops one separator word, accepts a single token or a table word followed
 * by a token, trims one trailing mark and hands the rest to read_token. That splits at the dots
 * and lets the first piece choose between decimal, letter and roman. Input that does not fit gives
 * a default number_reading, while digits of other scripts get a status of their own.
 */
#include "printed/printed_number.h"

#include <array>
#include <optional>

#include "printed/code_points.h"

namespace {

// The table of words printed before a number, folded (NFKC case folding):
// English, German, French, Spanish, Italian, Portuguese and Dutch.
constexpr std::array<std::string_view, 34> number_words = {
    "chapter",  "part",      "appendix",  "annex",    "section",   "kapitel",  "teil",
    "anhang",   "anlage",    "abschnitt", "chapitre", "partie",    "annexe",   "appendice",
    "capítulo", "parte",     "apéndice",  "anexo",    "sección",   "capitolo", "allegato",
    "sezione",  "apêndice",  "seção",     "secção",   "hoofdstuk", "deel",     "bijlage",
    "sectie",   "paragraaf", "book",      "livre",    "libro",     "buch",
};

// The first code points of the Unicode decimal digit runs (general category
// Nd) other than ASCII's, each run ten long.
constexpr std::array<char32_t, 61> digit_zeros = {
    0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,
    0x0C66,  0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,
    0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,
    0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,
    0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0,
    0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0, 0x1D7CE,
};

// Each table entry covers ten code points from its zero. The mathematical digits are five sets in
// a row, fifty code points, so a range test takes them first.
bool is_other_digit(char32_t c) {
    if (c >= 0x1D7CE && c <= 0x1D7FF) return true;  // the mathematical digits, five sets
    for (const char32_t zero : digit_zeros)
        if (c >= zero && c < zero + 10) return true;
    return false;
}

// Digits of any script and dots only, with at least one digit not ASCII's.
bool has_other_script_digits(std::string_view token) {
    // code_point_at sets n to the bytes it used, which moves the loop on. U+0661 followed by ".2"
    // gives true, "1.2" gives false, and any letter ends it with false.
    bool other = false;
    for (size_t at = 0, n = 0; at < token.size(); at += n) {
        const char32_t c = code_point_at(token, at, n);
        if (c == '.' || (c >= '0' && c <= '9')) continue;
        if (!is_other_digit(c)) return false;
        other = true;
    }
    return other;
}

bool is_dash(char32_t c) { return c == 0x2D || c == 0xAD || (c >= 0x2010 && c <= 0x2015); }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Needs digits only and does no overflow check; its callers pass three at most. Leading zeros
// vanish: "007" gives 7.
int64_t decimal_value(std::string_view s) {
    int64_t v = 0;
    for (const char c : s) v = v * 10 + (c - '0');
    return v;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Roman numerals of I, V, X, L and C only (1 to 399): "mix" or "di" are words.
std::string canonical_roman(int64_t v) {
    static constexpr std::array<std::pair<int64_t, std::string_view>, 9> steps = {{
        {100, "C"},
        {90, "XC"},
        {50, "L"},
        {40, "XL"},
        {10, "X"},
        {9, "IX"},
        {5, "V"},
        {4, "IV"},
        {1, "I"},
    }};
    std::string out;
    // Takes the largest step that still fits, which works because the table falls and holds the
    // subtractive pairs: 49 takes 40 and then 9, giving "XLIX".
    for (const auto& [value, letters] : steps) {
        for (; v >= value; v -= value) out += letters;
    }
    return out;
}

std::optional<int64_t> roman_value(std::string_view s) {
    // The longest numeral in range is CCCLXXXVIII (388) with 11 letters, so this turns away no
    // valid one.
    if (s.empty() || s.size() > 12) return std::nullopt;
    const bool lower = s[0] >= 'a' && s[0] <= 'z';
    int64_t v = 0;
    int64_t previous = 1000;
    for (const char c : s) {
        // The first letter sets the case for all: "iv" and "IV" pass, "Iv" does not.
        if ((c >= 'a' && c <= 'z') != lower) return std::nullopt;
        const char u = upper(c);
        const int64_t d = u == 'I'   ? 1
                          : u == 'V' ? 5
                          : u == 'X' ? 10
                          : u == 'L' ? 50
                          : u == 'C' ? 100
                                     : 0;
        if (d == 0) return std::nullopt;
        // A digit larger than the one before takes that one back twice, once for having added it
        // and once to subtract it: XIV runs 10, 11, then 11 + 5 - 2 = 14. Starting previous at
        // 1000 keeps the first digit from subtracting.
        v += d > previous ? d - 2 * previous : d;
        previous = d;
    }
    if (v < 1 || v > 399) return std::nullopt;
    std::string upper_s;
    for (const char c : s) upper_s += upper(c);
    // The sum alone is too lenient: "IC" adds up to 99, but 99 is written "XCIX", so it is
    // refused.
    if (canonical_roman(v) != upper_s) return std::nullopt;
    return v;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The number token itself, its trailing separator already dropped.
number_reading read_token(std::string_view token) {
    number_reading r;
    std::vector<std::string_view> pieces;
    // Two dots in a row or a dot at the end leave an empty piece, which all_digits refuses below.
    for (size_t start = 0;;) {
        const size_t dot = token.find('.', start);
        pieces.push_back(token.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() > 10) return r;
    if (has_other_script_digits(token)) {
        r.status = number_read::other_script_digits;
        return r;
    }
    // Three digits a part at most: a year ("2020 Annual report", 12.05.2020)
    // is a date, not a heading's number.
    std::vector<int64_t> parts;
    // Pieces after the first must be digits whatever the first is, so "A.1" and "IV.2" can pass
    // and "1.2a" cannot.
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (!all_digits(pieces[i]) || pieces[i].size() > 3) return r;
        parts.push_back(decimal_value(pieces[i]));
    }
    const std::string_view head = pieces[0];
    printed_number& n = r.number;
    if (all_digits(head) && head.size() <= 3) {
        n.kind = number_kind::decimal;
        n.parts.push_back(decimal_value(head));
    } else if (head.size() == 1 && is_letter(head[0])) {
        const char u = upper(head[0]);
        n.kind = number_kind::letter;
        n.parts.push_back(u - 'A' + 1);
        // Both readings are kept: "C.2" gives letter parts 3, 2 and roman parts 100, 2.
        // letter_parts has to be copied before n.parts is overwritten. A single L stays a letter
        // only, 12.
        if (u == 'I' || u == 'V' || u == 'X' || u == 'C') {
            r.letter_or_roman = true;
            r.letter_parts = n.parts;
            r.letter_parts.insert(r.letter_parts.end(), parts.begin(), parts.end());
            n.kind = number_kind::roman;
            n.parts = {*roman_value(head)};
        }
    } else if (const std::optional<int64_t> v = roman_value(head)) {
        n.kind = number_kind::roman;
        n.parts.push_back(*v);
    } else {
        return r;
    }
    n.parts.insert(n.parts.end(), parts.begin(), parts.end());
    n.text = std::string(token);
    r.status = number_read::number;
    return r;
}

// A word that only separates the number from the title: ':' '.' or a dash.
bool is_separator(std::string_view text) {
    if (text == ":" || text == ".") return true;
    // The dash must be the whole word: "--" has a trailing dash of one byte but a size of two, so
    // it does not count.
    return !text.empty() && trailing_dash_length(text) == text.size();
}

}  // namespace

size_t trailing_dash_length(std::string_view text) {
    // Steps back over UTF-8 continuation bytes to the last character's first byte. Three bytes are
    // enough, as the dashes take one (U+002D), two (U+00AD) or three (U+2010 to U+2015). Requiring
    // n == back makes sure the character ends exactly at the end of the text.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const size_t at = text.size() - back;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        size_t n = 0;
        const char32_t c = code_point_at(text, at, n);
        return n == back && is_dash(c) ? back : 0;
    }
    return 0;
}

// Compares exactly, so the word must already be folded: "chapter" matches, "Chapter" does not.
bool is_number_word(std::string_view folded) {
    for (const std::string_view w : number_words)
        if (w == folded) return true;
    return false;
}

number_reading read_number(std::span<const number_word> words) {
    size_t count = words.size();
    // "Chapter", "3", ":" counts as two words from here on. A separator standing alone leaves zero
    // and is refused below.
    if (count > 0 && is_separator(words[count - 1].text)) --count;
    const bool worded = count == 2 && is_number_word(words[0].folded);
    if (count != 1 && !worded) return {};
    std::string_view token = words[count - 1].text;
    // Only one mark is dropped: "3." becomes "3", but "3.:" becomes "3.", whose empty last piece
    // read_token refuses.
    if (!token.empty() && (token.back() == ':' || token.back() == '.')) {
        token.remove_suffix(1);
    } else {
        token.remove_suffix(trailing_dash_length(token));
    }
    if (token.empty()) return {};
    number_reading r = read_token(token);
    // The word goes in as printed, not folded, so the text reads "Chapter 3".
    if (worded && r.status == number_read::number)
        r.number.text = std::string(words[0].text) + " " + r.number.text;
    return r;
}
