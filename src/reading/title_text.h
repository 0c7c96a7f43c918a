// A title's decoded bytes as text: PDFDocEncoding, or UTF-16BE after the
// mark FE FF, UTF-16LE after FF FE, or UTF-8 after the mark EF BB BF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct title_text {
    std::string utf8;  // the text after the mark, as UTF-8
    int64_t mark = 0;  // bytes of the mark: 0, 2 (UTF-16) or 3 (UTF-8)
    int64_t unit = 1;  // decoded bytes per ASCII character: 2 for UTF-16
};

// The text that `decoded` (a string's bytes) stands for. Bytes that the
// encoding leaves undefined, and broken UTF-16 units, become U+FFFD;
// UTF-8 after its mark is taken as it stands.
title_text decode_title_text(std::string_view decoded);
