#include "page_text/page_lines.h"

#include <algorithm>

namespace {

struct span {
    double low = 0, high = 0;
};

// Along the text's direction, and across it, for poppler's four rotations.
span along(const text_word& w, int rotation) {
    switch (rotation) {
        case 1: return {w.y0, w.y1};
        case 2: return {-w.x1, -w.x0};
        case 3: return {-w.y1, -w.y0};
        default: return {w.x0, w.x1};
    }
}

span across(const text_word& w, int rotation) {
    return rotation % 2 == 1 ? span{w.x0, w.x1} : span{w.y0, w.y1};
}

bool same_line(const text_word& before, const text_word& word, int rotation) {
    const span a = along(before, rotation);
    const span b = along(word, rotation);
    if (b.low < a.low + (a.high - a.low) / 2) return false;  // went back: a new line
    const span c = across(before, rotation);
    const span d = across(word, rotation);
    const double overlap = std::min(c.high, d.high) - std::max(c.low, d.low);
    const double smaller = std::min(c.high - c.low, d.high - d.low);
    return overlap > smaller / 2;
}

}  // namespace

void number_lines(std::vector<text_word>& words, const std::vector<int>& rotations) {
    int32_t line = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && !(rotations[i] == rotations[i - 1] &&
                       same_line(words[i - 1], words[i], rotations[i]))) {
            ++line;
        }
        words[i].line = line;
    }
}
