// The page text the helper program reads with poppler, as the tool sees it:
// words with their boxes, font sizes and lines, and each page's geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One word of a page's text as poppler's text_list gives it, in reading order.
struct text_word {
    std::string text;    // as printed, UTF-8
    std::string folded;  // NFKC_Casefold, every hyphen and dash (U+002D, U+00AD,
                         // U+2010-2015) removed, apostrophes and quotation marks as one
                         // ('), white space runs as one space; done in the helper (ICU)
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // poppler's box: from the crop box's top-left, y down
    double font_size = 0;
    int32_t line = 0;  // index of its line on the page, in reading order
};

struct page_geometry {  // what to_text_space_top needs; from poppler
    double crop_x0 = 0, crop_y0 = 0, crop_x1 = 0, crop_y1 = 0;  // user space
    int32_t rotate = 0;                                         // 0, 90, 180, 270
};

struct page_words {
    int32_t page = 0;  // 0-based
    page_geometry geometry;
    std::vector<text_word> words;
};

// A destination's top (user space y, and x for /XYZ) in the words' space: y down from
// the top of the page as poppler shows it (the crop box, turned by /Rotate clockwise).
double to_text_space_top(const page_geometry& g, double user_x, double user_y);
