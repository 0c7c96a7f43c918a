// Lines from poppler's reading order: which word begins a new line.
#include "page_text/page_lines.h"

#include <gtest/gtest.h>

namespace {

// A word's corners with y growing downwards, so "up" in a row's name means a smaller y. The
// rotation counts quarter turns: 1 is a word turned 90 degrees, 2 one upside down.
struct box {
    double x0, y0, x1, y1;
    int rotation;
};

// Keeps words and rotations parallel by index, as number_lines takes them, and returns the line
// number it leaves in each word.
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

// What counts as going back depends on the rotation. Upright words advance to larger x, words with
// rotation 1 to larger y and words with rotation 2 to smaller x, so 300 followed by 200 is still
// one line. The superscript stays because its y range, 97 to 104, overlaps the word's 100 to 112
// and its x goes on.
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

namespace {

// The default y range puts the words of a row on one line; only a word meant for another line
// gives its own.
struct run_on_box {
    const char16_t* text;
    double x0, x1;
    bool space_after;
    double y0 = 90, y1 = 111;
};

// The words' texts after joining, "|" between words.
std::string joined_of(const std::vector<run_on_box>& boxes) {
    std::vector<text_word> words;
    std::vector<std::u16string> texts;
    std::vector<bool> space_after;
    for (const run_on_box& b : boxes) {
        text_word w;
        // The narrow text gets "~" for a code unit outside ASCII, which is how the em dash appears
        // in the expected strings; the real character goes to join_run_on_words through texts.
        for (const char16_t* c = b.text; *c; ++c) w.text += static_cast<char>(*c < 0x80 ? *c : '~');
        w.x0 = b.x0;
        w.x1 = b.x1;
        w.y0 = b.y0;
        w.y1 = b.y1;
        words.push_back(w);
        texts.emplace_back(b.text);
        space_after.push_back(b.space_after);
    }
    std::vector<int> rotations(words.size(), 0);
    // Numbering comes first so that the words already carry their lines when they are joined.
    number_lines(words, rotations);
    join_run_on_words(words, texts, space_after, rotations);
    // Joining shortens both vectors, and they must stay in step for an index to mean the same word
    // in each.
    EXPECT_EQ(words.size(), texts.size());
    std::string out;
    for (const text_word& w : words) out += (out.empty() ? "" : "|") + w.text;
    return out;
}

}  // namespace

// Touching allows for rounding: HERE starts 0.03 before W ends, and the comma starts 0.06 after
// IVED. A space after a word keeps it apart, as between HERE and L, and so does a wide gap, 12
// units between 1.2 and Scope. The last row has no space after 59 either, yet WHERE lies lower and
// back at the left.
TEST(page_lines, small_capitals_run_on_into_one_word_where_they_touch) {
    struct row {
        const char* what;
        std::vector<run_on_box> boxes;
        const char* words;
    };
    // clang-format off
    const std::vector<row> rows = {
        {"a capital and the small ones after it, then punctuation",
         {{u"W", 72, 92.79, false}, {u"HERE", 92.76, 141.4, true}, {u"L", 157.3, 170.7, false},
          {u"IVED", 170.7, 211.5, false}, {u",", 211.56, 217.7, true}},
         "WHERE|LIVED,"},
        {"no space after, but set apart: a number and its title stay two words",
         {{u"1.2", 72, 90, false}, {u"Scope", 102, 140, true}}, "1.2|Scope"},
        {"a dash between stays a word of its own, as the title's dashes fold away",
         {{u"Music", 250.8, 280.88, false}, {u"\u2014", 280.88, 289.4, false},
          {u"Again", 289.41, 319.5, true}},
         "Music|~|Again"},
        {"the last word of a line and the first of the next",
         {{u"59", 293, 302, false}, {u"WHERE", 72, 141, true, 140, 160}}, "59|WHERE"},
    };
    // clang-format on
    for (const row& r : rows) EXPECT_EQ(joined_of(r.boxes), r.words) << r.what;
}
