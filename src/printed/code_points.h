// Reading UTF-8 one code point at a time, for the scripts and digits the
// printed numbers' stages tell apart.
#pragma once

#include <cstddef>
#include <string_view>

// The code point at text[at] and its length in bytes; a malformed byte, or a
// sequence cut short by the end, reads as itself, one byte long.
char32_t code_point_at(std::string_view text, size_t at, size_t& length);
