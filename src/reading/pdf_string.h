// PDF string values: decoding them, and writing text in front of one in the
// form the file already uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class string_form { literal, hex };

// The bytes a literal string stands for; `raw` is what lies between its
// parentheses. Escapes are resolved and line breaks read as PDF defines them,
// except in a string whose raw bytes begin with the UTF-16 mark FE FF (see
// utf16_literal_end), whose other bytes are all taken as they stand.
std::string decode_literal(std::string_view raw);

// Writers store UTF-16 titles as raw code units after a raw FE FF, where a
// unit's low byte may be any byte, parentheses and backslashes included. Such
// a string ends at the first unescaped ")" that begins a code unit; the
// escapes of ( ) and the backslash, of n r t b f, and octal escapes stand
// for one byte each.
// `text` starts just after the "(" and begins with FE FF. Returns the length
// of the string's body, or -1 when no such ")" comes before the end or
// before a line that begins with "/" or ">" (the next key, or the end).
int64_t utf16_literal_end(std::string_view text);

// The bytes a hex string stands for; `raw` is what lies between < and >.
std::string decode_hex(std::string_view raw);

// The bytes a string of the given form stands for.
std::string decode_string(string_form form, std::string_view raw);

// False when a string of this form and body cannot begin with the mark, so
// that most titles need no decoding.
bool may_be_utf16(string_form form, std::string_view raw);

// True when the bytes (a string's, or a literal's raw body) begin with the
// UTF-16BE byte-order mark FE FF.
bool is_utf16(std::string_view decoded);

// UTF-16BE text (after the mark) as UTF-8, with U+FFFD for broken units.
std::string utf16be_to_utf8(std::string_view units);

// The raw string body (as written between the delimiters) that reads as
// `prefix` followed by the text of `raw`. ASCII `prefix` is written as bytes,
// or as UTF-16BE units after the mark when the string is UTF-16: hex digits
// in a hex string, and in a literal string each unit as an octal escape of
// its zero high byte followed by the character.
std::string prefix_string(string_form form, std::string_view raw, std::string_view prefix);
