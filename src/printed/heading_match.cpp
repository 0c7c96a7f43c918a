#include "printed/heading_match.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "printed/code_points.h"
#include "printed/number_fit.h"

namespace {

constexpr size_t none = SIZE_MAX;

// Han, Kana and Thai are written without spaces between words.
bool is_spaceless_script(char32_t c) {
    return (c >= 0x0E00 && c <= 0x0E7F) ||  // Thai
           (c >= 0x3040 && c <= 0x30FF) ||  // Hiragana, Katakana
           (c >= 0x31F0 && c <= 0x31FF) ||  // Katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||  // Han extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // Han
           (c >= 0xF900 && c <= 0xFAFF) ||  // Han compatibility
           (c >= 0xFF66 && c <= 0xFF9F) ||  // halfwidth Katakana
           (c >= 0x20000 && c <= 0x3134F);  // Han extensions B to G
}

bool has_spaceless_script(std::string_view text) {
    for (size_t at = 0, n = 0; at < text.size(); at += n)
        if (is_spaceless_script(code_point_at(text, at, n))) return true;
    return false;
}

std::string without_spaces(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t at = 0; at < text.size();) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& tokens, size_t from) {
    std::string out;
    for (size_t i = from; i < tokens.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += tokens[i];
    }
    return out;
}

number_reading read_words(const std::vector<text_word>& words, size_t begin, size_t end) {
    std::vector<number_word> view;
    for (size_t i = begin; i < end; ++i) view.push_back({words[i].text, words[i].folded});
    return read_number(view);
}

double line_height(const text_word& w) {
    const double h = w.y1 - w.y0;
    return std::isfinite(h) && h > 0 ? h : (std::isfinite(w.font_size) ? w.font_size : 0);
}

// Dot leaders and a page number after a title: a contents entry or a running
// head, not a heading.
bool is_leader(char c) { return c == '.' || c == '_' || c == ' '; }
bool is_leader_code(char32_t c) { return c == 0xB7 || c == 0x2024 || c == 0x2025 || c == 0x2026; }

bool is_page_reference(std::string_view rest) {
    size_t at = 0;
    for (size_t n = 0; at < rest.size(); at += n) {
        const char32_t c = code_point_at(rest, at, n);
        if (!(c < 0x80 ? is_leader(static_cast<char>(c)) : is_leader_code(c))) break;
    }
    const std::string_view number = rest.substr(at);
    if (number.empty()) return at > 0;
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
           std::all_of(number.begin(), number.end(), [](char c) {
               return std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos;
           });
}

struct occurrence {
    size_t first = 0, last = 0;  // the title's words
    number_reading number;
    double y = 0, height = 0, font = 0;
};

// The word holding the given offset of the joined text.
size_t word_at(const page_index& index, const std::vector<size_t>& at, size_t offset) {
    const auto it = std::upper_bound(index.text_words.begin(), index.text_words.end(), offset,
                                     [&](size_t o, size_t w) { return o < at[w]; });
    return *(it - 1);
}

// The number alone on the nearest line above, within two line heights and in
// a font nearly as large (a chapter's "Chapter 3" is often a size smaller than
// its title).
number_reading number_above(const page_index& index, size_t first) {
    const std::vector<text_word>& words = index.page->words;
    const size_t line = index.line_of_word[first];
    if (line == 0) return {};
    const size_t begin = index.line_begin[line - 1], end = index.line_begin[line];
    if (end - begin > 3) return {};
    const text_word& title = words[first];
    // A line height with its leading: LaTeX's "Chapter 3" stands 20pt above
    // its title, more than twice the glyphs' height at \Huge.
    const double h = std::max(line_height(title), 1.2 * title.font_size);
    double bottom = -HUGE_VAL, font = 0;
    for (size_t i = begin; i < end; ++i) {
        bottom = std::max(bottom, words[i].y1);
        font = std::max(font, words[i].font_size);
    }
    const double gap = title.y0 - bottom;
    if (!(gap >= -h / 2 && gap <= 2 * h && font >= 0.8 * title.font_size)) return {};
    // Over the title's own line, not a running head's page number far to its side.
    const size_t own = index.line_of_word[first];
    const double left = index.line_left[own], right = index.line_right[own];
    for (size_t i = begin; i < end; ++i)
        if (!(words[i].x1 >= left - 2 * h && words[i].x0 <= right + 2 * h)) return {};
    number_reading r = read_words(words, begin, end);
    r.number.same_line = false;
    return r;
}

// One word just left of the title on its baseline that ends a line far from
// the word before it: in two columns poppler may read a heading's number
// after the other column's line ("... graph. 3.2", then "A Theory" later).
number_reading number_ending_a_line_beside(const page_index& index, size_t first, double h) {
    const std::vector<text_word>& words = index.page->words;
    const text_word& title = words[first];
    const size_t own = index.line_of_word[first];
    size_t best = SIZE_MAX;
    for (size_t line = 0; line + 1 < index.line_begin.size(); ++line) {
        const size_t begin = index.line_begin[line], end = index.line_begin[line + 1];
        if (line == own || end - begin < 2) continue;
        const text_word& w = words[end - 1];
        const bool beside = std::abs(w.y1 - title.y1) <= h / 4 && w.x1 <= title.x0 + h / 8 &&
                            title.x0 - w.x1 <= 3 * h && w.font_size >= 0.8 * title.font_size &&
                            w.x0 - words[end - 2].x1 > 3 * h;
        if (beside && (best == SIZE_MAX || w.x1 > words[best].x1)) best = end - 1;
    }
    if (best == SIZE_MAX) return {};
    number_reading r = read_words(words, best, best + 1);
    r.number.same_line = true;
    return r;
}

// The title's own leading number, where it begins with one ("3 Results").
// A number on the title's own baseline just left of it that poppler's reading
// order put on a line of its own, elsewhere in the order (pdfTeX's headings
// often come so: "3." is one block, the title another, body text between).
number_reading number_beside(const page_index& index, size_t first) {
    const std::vector<text_word>& words = index.page->words;
    const text_word& title = words[first];
    const double h = line_height(title);
    if (!std::isfinite(title.y1) || !std::isfinite(h)) return {};
    const size_t own = index.line_of_word[first];
    size_t best = SIZE_MAX;
    double best_x = -HUGE_VAL;
    // The short lines on the title's baseline, a few at most: more is a table.
    const auto by_baseline = [](const std::pair<double, size_t>& l, double y) {
        return l.first < y;
    };
    auto it = std::lower_bound(index.short_lines.begin(), index.short_lines.end(), title.y1 - h / 4,
                               by_baseline);
    for (size_t seen = 0;
         it != index.short_lines.end() && it->first <= title.y1 + h / 4 && seen < 64;
         ++it, ++seen) {
        const size_t line = it->second;
        const size_t begin = index.line_begin[line], end = index.line_begin[line + 1];
        if (line == own) continue;
        bool beside = true;
        double right = -HUGE_VAL;
        for (size_t i = begin; i < end && beside; ++i) {
            const text_word& w = words[i];
            beside = std::abs(w.y1 - title.y1) <= h / 4 && w.x1 <= title.x0 + h / 8 &&
                     w.font_size >= 0.8 * title.font_size;
            right = std::max(right, w.x1);
        }
        if (!beside || !(title.x0 - right <= 3 * h)) continue;
        if (right < best_x || (right == best_x && line > best)) continue;
        best = line;
        best_x = right;
    }
    if (best == SIZE_MAX) return number_ending_a_line_beside(index, first, h);
    number_reading r = read_words(words, index.line_begin[best], index.line_begin[best + 1]);
    r.number.same_line = true;
    return r;
}

number_reading own_number(const std::vector<text_word>& words, size_t first, size_t last) {
    for (size_t k = std::min<size_t>(3, last - first + 1); k >= 1; --k) {
        number_reading r = read_words(words, first, first + k);
        if (r.status != number_read::none) {
            r.number.same_line = true;
            return r;
        }
    }
    return {};
}

number_reading number_of(const page_index& index, const heading_start& start, size_t last,
                         bool own_allowed) {
    const std::vector<text_word>& words = index.page->words;
    const size_t line_first = index.line_begin[index.line_of_word[start.word]];
    if (start.number > line_first) {
        number_reading r = read_words(words, line_first, start.number);
        r.number.same_line = true;
        return r;
    }
    // On the title's own baseline first: the line above may be a running head.
    number_reading r = number_beside(index, start.word);
    if (r.status == number_read::none) r = number_above(index, start.word);
    if (r.status != number_read::none || !own_allowed) return r;
    return own_number(words, start.word, last);
}

// Every place where the title (folded) begins a line or follows a number
// that begins its line, and is not followed by leaders or a page number.
std::vector<occurrence> occurrences_of(const page_index& index, std::string_view title,
                                       bool own_allowed, bool force_tight = false) {
    std::vector<occurrence> out;
    const bool tight = force_tight || has_spaceless_script(title);
    const std::string wanted = tight ? without_spaces(title) : std::string(title);
    if (wanted.empty()) return out;
    const std::vector<size_t>* bucket = nullptr;
    if (tight) {
        size_t n = 0;
        const auto it = index.by_character.find(code_point_at(wanted, 0, n));
        if (it != index.by_character.end()) bucket = &it->second;
    } else {
        const auto it = index.by_token.find(std::string(tokens_of(wanted).front()));
        if (it != index.by_token.end()) bucket = &it->second;
    }
    if (bucket == nullptr) return out;
    const std::string& text = tight ? index.tight : index.text;
    const std::vector<size_t>& at = tight ? index.tight_at : index.text_at;
    const std::vector<text_word>& words = index.page->words;
    for (const size_t s : *bucket) {
        const heading_start& start = index.starts[s];
        const size_t offset = at[start.word];
        if (text.compare(offset, wanted.size(), wanted) != 0) continue;
        const size_t end = offset + wanted.size();
        const size_t last = word_at(index, at, end - 1);
        // The title ends where a word ends (where a token ends, with spaces).
        if (tight ? end != at[last] + without_spaces(words[last].folded).size()
                  : end != text.size() && text[end] != ' ') {
            continue;
        }
        // (Leaders and a page number are short: a longer rest is the heading's.)
        std::string rest;
        const size_t line = index.line_of_word[last];
        for (size_t i = last + 1; i < index.line_begin[line + 1] && rest.size() <= 256; ++i)
            rest += words[i].text;
        // A page number after the title makes a contents entry or a running
        // head, but not in a display font: some chapter headings share their
        // line with the page number.
        const bool display = words[start.word].font_size >= 1.4 * index.body_font;
        if (!display && !rest.empty() && rest.size() <= 256 && is_page_reference(rest)) continue;
        occurrence o;
        o.first = start.word;
        o.last = last;
        o.number = number_of(index, start, last, own_allowed);
        o.y = words[start.word].y0;
        o.height = line_height(words[start.word]);
        o.font = words[start.word].font_size;
        out.push_back(std::move(o));
    }
    return out;
}

bool same_number(const number_reading& a, const number_reading& b) {
    return a.status == b.status && a.number.text == b.number.text;
}

// With no top: the occurrence in the largest font; two there with different
// numbers and the title is printed twice.
heading_find largest(const std::vector<occurrence>& found) {
    double font = -HUGE_VAL;
    for (const occurrence& o : found) font = std::max(font, o.font);
    const occurrence* chosen = nullptr;
    for (const occurrence& o : found) {
        if (!(o.font >= font - std::abs(font) * 0.01)) continue;
        if (chosen == nullptr) {
            chosen = &o;
        } else if (!same_number(chosen->number, o.number)) {
            return {heading_status::printed_twice, {}};
        }
    }
    if (chosen == nullptr) return {};
    return {heading_status::found, chosen->number};
}

heading_find choose(const std::vector<occurrence>& found, const bookmark_target& target) {
    if (found.empty()) return {};
    if (target.has_top && std::isfinite(target.top)) {
        const occurrence* nearest = nullptr;
        for (const occurrence& o : found) {
            if (!(o.y >= target.top - o.height)) continue;
            if (nearest == nullptr || o.y < nearest->y) nearest = &o;
        }
        if (nearest != nullptr) return {heading_status::found, nearest->number};
        // Nothing below the top: the destination is off; judge as without one.
    }
    return largest(found);
}

void add_start(page_index& index, size_t word, size_t number) {
    const std::string& folded = index.page->words[word].folded;
    if (folded.empty()) return;
    const size_t s = index.starts.size();
    index.starts.push_back({word, number});
    const size_t space = index.text.find(' ', index.text_at[word]);
    const size_t end = space == std::string::npos ? index.text.size() : space;
    index.by_token[index.text.substr(index.text_at[word], end - index.text_at[word])].push_back(s);
    size_t n = 0;
    if (index.tight_at[word] < index.tight.size())
        index.by_character[code_point_at(index.tight, index.tight_at[word], n)].push_back(s);
}

// A line's heading starts: its first word, and the word after each number
// (with or without a word from the table, and a separator) that begins it.
void add_line_starts(page_index& index, size_t begin, size_t end) {
    const std::vector<text_word>& words = index.page->words;
    add_start(index, begin, begin);
    size_t previous = none;
    for (size_t k = 1; k <= 3 && begin + k < end; ++k) {
        if (read_words(words, begin, begin + k).status == number_read::none) continue;
        size_t word = begin + k;
        while (word < end && words[word].folded.empty()) ++word;
        if (word == end || word == previous) continue;
        add_start(index, word, begin + k);
        previous = word;
    }
}

}  // namespace

page_index index_page(const page_words& page) {
    page_index index;
    index.page = &page;
    const std::vector<text_word>& words = page.words;
    index.line_of_word.resize(words.size());
    if (!words.empty()) {
        std::vector<double> sizes;
        sizes.reserve(words.size());
        for (const text_word& w : words)
            if (std::isfinite(w.font_size)) sizes.push_back(w.font_size);
        if (!sizes.empty()) {
            const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
            std::nth_element(sizes.begin(), middle, sizes.end());
            index.body_font = *middle;
        }
    }
    index.text_at.assign(words.size(), none);
    index.tight_at.assign(words.size(), none);
    size_t previous = none;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i == 0 || words[i].line != words[i - 1].line) index.line_begin.push_back(i);
        index.line_of_word[i] = index.line_begin.size() - 1;
        if (words[i].folded.empty()) continue;
        // A hyphen ending a line joins its word to the next line's first.
        const bool joined = previous != none &&
                            index.line_of_word[previous] != index.line_of_word[i] &&
                            trailing_dash_length(words[previous].text) > 0;
        if (previous != none && !joined) index.text += ' ';
        index.text_at[i] = index.text.size();
        index.text += words[i].folded;
        index.tight_at[i] = index.tight.size();
        index.tight += without_spaces(words[i].folded);
        index.text_words.push_back(i);
        previous = i;
    }
    index.line_begin.push_back(words.size());
    const size_t lines = index.line_begin.size() - 1;
    index.line_left.assign(lines, HUGE_VAL);
    index.line_right.assign(lines, -HUGE_VAL);
    for (size_t line = 0; line < lines; ++line) {
        const size_t begin = index.line_begin[line], end = index.line_begin[line + 1];
        for (size_t i = begin; i < end; ++i) {
            index.line_left[line] = std::min(index.line_left[line], words[i].x0);
            index.line_right[line] = std::max(index.line_right[line], words[i].x1);
        }
        if (end - begin <= 3 && std::isfinite(words[begin].y1))
            index.short_lines.emplace_back(words[begin].y1, line);
        add_line_starts(index, begin, end);
    }
    std::sort(index.short_lines.begin(), index.short_lines.end());
    return index;
}

heading_find find_heading(const page_index& index, const bookmark_target& target) {
    const std::vector<std::string_view> tokens = tokens_of(target.folded_title);
    if (tokens.empty()) return {};
    const std::string title = joined(tokens, 0);
    std::vector<occurrence> found = occurrences_of(index, title, !target.number_stripped);
    if (found.empty()) {
        // A title that begins with a number of its own: its heading may print
        // another, or none, before the rest.
        for (size_t k = std::min<size_t>(3, tokens.size() - 1); k >= 1 && found.empty(); --k) {
            std::vector<number_word> head;
            for (size_t i = 0; i < k; ++i) head.push_back({tokens[i], tokens[i]});
            if (read_number(head).status == number_read::none) continue;
            found = occurrences_of(index, joined(tokens, k), false);
        }
    }
    // Spaced otherwise than printed round its signs ("Stream< Device >" printed
    // "Stream < Device >"): compared with white space removed, as the scripts
    // written without it are. Only titles with such signs: words split apart
    // are not one word.
    if (found.empty() && title.find_first_of("<>()[]{},;:/=+*&|") != std::string::npos)
        found = occurrences_of(index, title, true, true);
    return choose(found, target);
}

namespace {

printed_match match_one(const heading_find& f) {
    printed_match m;
    switch (f.status) {
        case heading_status::not_found: m.why = printed_why::not_on_page; break;
        case heading_status::printed_twice: m.why = printed_why::printed_twice; break;
        case heading_status::found:
            m.why = f.number.status == number_read::number ? printed_why::numbered
                    : f.number.status == number_read::other_script_digits
                        ? printed_why::other_script_digits
                        : printed_why::no_number;
            break;
    }
    return m;
}

}  // namespace

std::vector<printed_match> match_printed(const std::vector<bookmark_target>& targets,
                                         const std::vector<page_words>& pages) {
    std::unordered_map<int32_t, const page_words*> page_of;
    for (const page_words& p : pages) page_of.emplace(p.page, &p);
    // Each page indexed once, for all the bookmarks on it.
    std::unordered_map<int32_t, std::vector<size_t>> on_page;
    std::vector<printed_match> out(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].page < 0) {
            out[i].why = printed_why::no_destination;
        } else if (page_of.find(targets[i].page) == page_of.end()) {
            out[i].why = printed_why::text_unavailable;
        } else {
            on_page[targets[i].page].push_back(i);
        }
    }
    std::vector<fit_entry> entries(targets.size());
    std::vector<number_reading> readings(targets.size());
    for (const auto& [page, members] : on_page) {
        const page_index index = index_page(*page_of[page]);
        for (const size_t i : members) {
            heading_find f = find_heading(index, targets[i]);
            out[i] = match_one(f);
            readings[i] = std::move(f.number);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        fit_entry& e = entries[i];
        e.parent = targets[i].parent;
        if (out[i].why != printed_why::numbered) continue;
        e.has_number = true;
        e.kind = readings[i].number.kind;
        e.parts = readings[i].number.parts;
        e.letter_or_roman = readings[i].letter_or_roman;
        e.letter_parts = readings[i].letter_parts;
    }
    const std::vector<fit_outcome> fit = fit_numbers(entries);
    for (size_t i = 0; i < targets.size(); ++i) {
        if (out[i].why != printed_why::numbered) continue;
        if (fit[i] == fit_outcome::did_not_fit || fit[i] == fit_outcome::no_number) {
            out[i].why = printed_why::did_not_fit;
            continue;
        }
        out[i].number = std::move(readings[i].number);
        if (fit[i] == fit_outcome::kept_as_letter) {
            out[i].number.kind = number_kind::letter;
            out[i].number.parts = readings[i].letter_parts;
        }
    }
    return out;
}
