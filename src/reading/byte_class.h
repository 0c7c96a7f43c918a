// What each byte is to the readers, by one table: the lexer and the line
// rules run over every byte of the outline and of every line.
#pragma once

#include <cstdint>
#include <string_view>

namespace byte_class_bits {
enum : uint8_t {
    pdf_white = 1,   // PDF's white space: NUL, tab, line feed, form feed, CR, space
    line_end = 2,    // what ends a line for the line pass: CR and NUL
    delimiter = 4,   // ( ) < > [ ] { } / %
    trim_white = 8,  // PDF's white space and the vertical tab, which isspace also trims
    c_space = 16     // what isspace takes in the C locale: not a NUL, but the vertical tab
};

struct byte_classes {
    uint8_t of[256] = {};
    constexpr void set(std::string_view bytes, uint8_t bits) {
        for (char c : bytes) of[static_cast<unsigned char>(c)] |= bits;
    }
    constexpr byte_classes() {
        set(std::string_view(" \r\n\t\f\0", 6), pdf_white | trim_white);
        set(std::string_view("\r\0", 2), line_end);
        set("\v", trim_white);
        set(" \t\n\v\f\r", c_space);
        set("()<>[]{}/%", delimiter);
    }
};
inline constexpr byte_classes table;
}  // namespace byte_class_bits

inline bool has_byte_class(char c, uint8_t bits) {
    return (byte_class_bits::table.of[static_cast<unsigned char>(c)] & bits) != 0;
}

// White space between PDF tokens.
inline bool is_pdf_white(char c) { return has_byte_class(c, byte_class_bits::pdf_white); }

inline bool is_pdf_delimiter(char c) { return has_byte_class(c, byte_class_bits::delimiter); }

// A byte that is neither white space nor a delimiter: part of a name,
// number or keyword.
inline bool is_regular(char c) {
    return !has_byte_class(c, byte_class_bits::pdf_white | byte_class_bits::delimiter);
}

// A carriage return or a zero byte ends a line; a line feed is an ordinary
// byte, so after a CR LF the next line begins with 0x0A.
inline bool is_line_end(char c) { return has_byte_class(c, byte_class_bits::line_end); }

// White space inside a line: PDF's white space other than the line ends, so
// that what it skips never crosses into the line before.
inline bool is_inline_white(char c) { return is_pdf_white(c) && !is_line_end(c); }

// The white space that line rules trim around a line's words: also the
// vertical tab, as a writer's text tools would take it for a space.
inline bool is_trim_white(char c) { return has_byte_class(c, byte_class_bits::trim_white); }

// What C's isspace takes, as the PDF library and text tools skip it.
inline bool is_c_space(char c) { return has_byte_class(c, byte_class_bits::c_space); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
