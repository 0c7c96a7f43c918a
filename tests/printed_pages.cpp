/*
 * Turns lines of text into a page of positioned words by cutting each line at its spaces, laying
 * the words out from left to right and storing test_fold's form beside the written one.
 */
#include "printed_pages.h"

std::string test_fold(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed a byte such as 0xC2 would be negative and match
        // none of the tests below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '-') continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xAD) {
            ++i;  // soft hyphen
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
            static_cast<unsigned char>(text[i + 2]) <= 0x95) {
            i += 2;  // U+2010 to U+2015
            continue;
        }
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    return out;
}

page_words make_page(int32_t page, const std::vector<line_spec>& lines) {
    page_words p;
    p.page = page;
    p.geometry = {0, 0, 612, 792, 0};
    int32_t line = 0;
    for (const line_spec& l : lines) {
        double x = l.x;
        for (size_t at = 0; at < l.text.size();) {
            size_t end = l.text.find(' ', at);
            if (end == std::string::npos) end = l.text.size();
            // A run of spaces gives empty pieces, skipped without moving x.
            if (end > at) {
                text_word w;
                w.text = l.text.substr(at, end - at);
                w.folded = test_fold(w.text);
                w.x0 = x;
                // Widths count bytes of the unfolded text: at font 10 from x 72, "Page 12" puts
                // "Page" at 72 to 92 and, after a gap of 3, "12" at 95 to 105.
                w.x1 = x + l.font * 0.5 * static_cast<double>(w.text.size());
                w.y0 = l.y;
                w.y1 = l.y + l.font;
                w.font_size = l.font;
                w.line = line;
                x = w.x1 + l.font * 0.3;
                p.words.push_back(std::move(w));
            }
            at = end + 1;
        }
        ++line;
    }
    return p;
}
