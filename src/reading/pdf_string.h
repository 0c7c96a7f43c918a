// PDF string values: decoding them, and writing text in front of one in the
// form the file already uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class string_form { literal, hex };

// The bytes a literal string stands for; `raw` is what lies between its
// parentheses. Escapes are resolved and line breaks read as PDF defines them,
// except in a string whose raw bytes begin with a UTF-16 mark, FE FF or FF FE
// (see utf16_literal_end), whose other bytes are all taken as they stand.
std::string decode_literal(std::string_view raw);

// Writers store UTF-16 titles as raw code units after a raw mark, where a
// unit's low byte may be any byte, parentheses and backslashes included; the
// escapes of ( ) and the backslash, of n r t b f, and octal escapes stand
// for one byte each. After FE FF (big-endian) such a string ends at the
// first unescaped ")" that begins a code unit: a high byte, which text
// seldom makes a parenthesis. After FF FE (little-endian) a unit begins with
// its low byte, where ")" is common ("29 00" is the character itself), so
// the string ends at the first unescaped ")" that begins a unit and is
// followed by what follows a title: nothing, a line end, a space, "/" or
// ">" (units U+0D29, U+0A29, U+2029, U+2F29, U+3E29, which titles hardly hold).
// `text` starts just after the "(" and begins with the mark. Returns the
// length of the string's body, or -1 when no such ")" comes before the end
// or before a line that begins with "/" or ">" (the next key, or the end).
int64_t utf16_literal_end(std::string_view text);

// The bytes a hex string stands for; `raw` is what lies between < and >.
std::string decode_hex(std::string_view raw);

// The bytes a string of the given form stands for.
std::string decode_string(string_form form, std::string_view raw);

// False when a string of this form and body cannot begin with the mark, so
// that most titles need no decoding.
bool may_be_utf16(string_form form, std::string_view raw);

// True when the bytes (a string's, or a literal's raw body) begin with a
// UTF-16 byte-order mark: FE FF (UTF-16BE, the standard's), or FF FE, which
// the standard does not know but some writers make and readers take as
// UTF-16LE.
bool is_utf16(std::string_view decoded);

// True when the bytes begin with the UTF-16LE mark FF FE.
bool is_utf16le(std::string_view decoded);

// UTF-16BE text (after the mark) as UTF-8, with U+FFFD for broken units.
std::string utf16be_to_utf8(std::string_view units);

// UTF-16LE text (after the mark) as UTF-8, likewise.
std::string utf16le_to_utf8(std::string_view units);

// UTF-16 text, its mark first (either order), as UTF-8.
std::string utf16_to_utf8(std::string_view decoded);

// The raw string body (as written between the delimiters) that reads as
// `prefix` followed by the text of `raw`. ASCII `prefix` is written as bytes,
// or as UTF-16 units after the mark when the string is UTF-16, in the mark's
// byte order: hex digits in a hex string, and in a literal string each unit
// as the character and an octal escape of its zero high byte.
std::string prefix_string(string_form form, std::string_view raw, std::string_view prefix);

// `bytes` as hex digits, two a byte, in lower or upper case.
std::string hex_of(std::string_view bytes, bool lower);

// `bytes` as a hex string as writers write it: "<...>", upper-case digits.
std::string hex_string_text(std::string_view bytes);
