// Lines from poppler's reading order: which word begins a new line.
#include "page_text/page_lines.h"

#include <gtest/gtest.h>

namespace {

struct box {
    double x0, y0, x1, y1;
    int rotation;
};

std::vector<int32_t> lines_of(const std::vector<box>& boxes) {
    std::vector<text_word> words;
    std::vector<int> rotations;
    for (const box& b : boxes) {
        text_word w;
        w.x0 = b.x0;
        w.y0 = b.y0;
        w.x1 = b.x1;
        w.y1 = b.y1;
        words.push_back(w);
        rotations.push_back(b.rotation);
    }
    number_lines(words, rotations);
    std::vector<int32_t> lines;
    for (const text_word& w : words) {
        lines.push_back(w.line);
    }
    return lines;
}

TEST(page_lines, new_line_where_the_reading_goes_back_or_off_the_line) {
    struct row {
        const char* what;
        std::vector<box> boxes;
        std::vector<int32_t> lines;
    };
    // clang-format off
    const std::vector<row> rows = {
        {"one line",             {{72, 100, 90, 118, 0}, {100, 100, 160, 118, 0}},        {0, 0}},
        {"back to the left",     {{72, 100, 90, 110, 0}, {72, 112, 90, 122, 0}},          {0, 1}},
        {"next column, up",      {{72, 500, 90, 510, 0}, {320, 100, 340, 110, 0}},        {0, 1}},
        {"same x range, below",  {{72, 100, 90, 110, 0}, {100, 140, 120, 150, 0}},       {0, 1}},
        {"superscript mark",     {{72, 100, 120, 112, 0}, {121, 97, 125, 104, 0}},       {0, 0}},
        {"a word turned 90",     {{50, 100, 60, 150, 1}, {50, 160, 60, 200, 1}},          {0, 0}},
        {"turned, next column",  {{50, 100, 60, 150, 1}, {64, 100, 74, 150, 1}},          {0, 1}},
        {"turned, then upright", {{50, 100, 60, 150, 1}, {70, 150, 90, 160, 0}},          {0, 1}},
        {"upside down",          {{300, 100, 360, 110, 2}, {200, 100, 290, 110, 2}},      {0, 0}},
    };
    // clang-format on
    for (const row& r : rows) {
        EXPECT_EQ(lines_of(r.boxes), r.lines) << r.what;
    }
}

}  // namespace
