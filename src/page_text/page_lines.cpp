#include "page_text/page_lines.h"

#include <algorithm>
#include <cmath>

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

// The next word begins where this one ends, give or take a tenth of the
// smaller height: poppler's "no space after" alone also marks words that a
// writer set apart by moving the pen.
bool touches(const text_word& before, const text_word& word, int rotation) {
    const span c = across(before, rotation);
    const span d = across(word, rotation);
    const double tolerance = std::min(c.high - c.low, d.high - d.low) / 10;
    return std::abs(along(word, rotation).low - along(before, rotation).high) <= tolerance;
}

// The folding takes dashes away: "Music—Again" kept as three words still
// reads as the title's "Music -- Again", where one word would not.
bool is_dash(char16_t c) { return c == u'-' || c == 0x00AD || (c >= 0x2010 && c <= 0x2015); }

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

void join_run_on_words(std::vector<text_word>& words, std::vector<std::u16string>& texts,
                       const std::vector<bool>& space_after, const std::vector<int>& rotations) {
    size_t kept = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (kept > 0 && !space_after[i - 1] && words[i].line == words[kept - 1].line &&
            rotations[i] == rotations[i - 1] && touches(words[i - 1], words[i], rotations[i]) &&
            !is_dash(texts[kept - 1].back()) && !is_dash(texts[i].front())) {
            text_word& word = words[kept - 1];
            word.text += words[i].text;
            texts[kept - 1] += texts[i];
            word.x0 = std::min(word.x0, words[i].x0);
            word.y0 = std::min(word.y0, words[i].y0);
            word.x1 = std::max(word.x1, words[i].x1);
            word.y1 = std::max(word.y1, words[i].y1);
            word.font_size = std::max(word.font_size, words[i].font_size);
            continue;
        }
        if (kept != i) {
            words[kept] = std::move(words[i]);
            texts[kept] = std::move(texts[i]);
        }
        ++kept;
    }
    words.resize(kept);
    texts.resize(kept);
}
