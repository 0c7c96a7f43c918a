/*
 * Decodes the UTF-8 code point at a byte offset and reports its length.
 */
#include "printed/code_points.h"

char32_t code_point_at(std::string_view text, size_t at, size_t& length) {
    const auto b = static_cast<unsigned char>(text[at]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // Cut off by the end, the lead byte stands alone, unchanged.
    if (at + n > text.size()) n = 1;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    length = n;
    return c;
}
