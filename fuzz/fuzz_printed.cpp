// libFuzzer target over the printed-number stages: pages of words and an
// outline decoded from the input, from a vocabulary of numbers, table words,
// titles' words, dashes, leaders and other scripts, or raw bytes. Beyond the
// sanitizers it checks that every number returned is of a kind the grammar
// takes and reads back as the same number; that its text is printed on the
// bookmark's page as consecutive words; that the kept numbers fit (siblings
// of one kind rise strictly, a number of two or more parts begins with its
// numbered parent's); that bookmarks without a destination or a page read say
// so; and that the order of the pages given changes nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "printed/heading_match.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

constexpr std::string_view vocabulary[] = {
    // clang-format off
    "1", "2", "3", "3.2", "1.1", "A", "B", "C", "I", "IV",                     // 0
    "xii", "Chapter", "Appendix", "Part", "Method", "Results", "Intro-",       // 10
    "duction", "Introduction", "\xE2\x80\x94", ":",                             // 17
    ".....", "17", "Figure", "(a)", "3.", "A.1", "\xE6\xA6\x82", "\xE8\xA6\x81",   // 21
    "\xD9\xA3", "and", "data", "2.1", "3.2.1", "Kapitel", "V", "X", "ii",          // 29
    "2020-05-12", "the", "<", ">", "Stream<", "(",                            // 38
    // clang-format on
};
constexpr size_t vocabulary_size = sizeof vocabulary / sizeof vocabulary[0];

// The helper's folding on ASCII: lower case, hyphens and dashes removed.
std::string fold(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '-') continue;
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
            static_cast<unsigned char>(text[i + 2]) <= 0x95) {
            i += 2;
            continue;
        }
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    return out;
}

struct input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

constexpr int32_t unread_page = 9;

std::vector<bookmark_target> decode_targets(input& in) {
    std::vector<bookmark_target> out;
    const size_t count = in.next() % 12 + 1;
    for (size_t i = 0; i < count; ++i) {
        bookmark_target t;
        t.parent = static_cast<int32_t>(in.next() % (i + 2)) - 1;  // i itself: not before it
        if (t.parent == static_cast<int32_t>(i)) t.parent = 1000;
        const uint8_t page = in.next() % 5;
        t.page = page < 3 ? page : page == 3 ? unread_page : -1;
        const uint8_t top = in.next();
        t.has_top = top != 0;
        t.top = top * 4.0 - 8;
        const size_t tokens = in.next() % 4 + 1;
        for (size_t k = 0; k < tokens; ++k) {
            if (!t.folded_title.empty()) t.folded_title += ' ';
            t.folded_title += fold(vocabulary[in.next() % vocabulary_size]);
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<page_words> decode_pages(input& in) {
    std::vector<page_words> pages(3);
    for (int32_t p = 0; p < 3; ++p) pages[static_cast<size_t>(p)].page = p;
    size_t page = 0;
    int32_t line = 0;
    double y = 20, x = 72;
    while (in.more()) {
        const uint8_t id = in.next();
        const uint8_t flags = in.next();
        if ((flags & 2) != 0) {
            page = (page + 1) % pages.size();
            line = 0;
            y = 20;
        }
        const double font = 8 + 2.0 * ((flags >> 2) & 7);
        // A new line and "no box" together: a new line on the same baseline,
        // in the left margin (a number in a block of its own beside its title).
        const bool beside = (flags & 1) != 0 && (flags & 64) != 0 && (flags & 2) == 0;
        if (beside) {
            ++line;
            x = 30;
        } else if ((flags & 1) != 0 || (flags & 2) != 0) {
            ++line;
            y += (flags & 32) != 0 ? 60 : font + 2;
            x = 72;
        }
        text_word w;
        if ((flags & 128) != 0) {
            const size_t n = id % 8 + 1;
            for (size_t k = 0; k < n && in.more(); ++k) w.text += static_cast<char>(in.next());
            w.folded = w.text;  // what no folding gives: spaces, bytes of any kind
        } else {
            w.text = vocabulary[id % vocabulary_size];
            w.folded = fold(w.text);
        }
        w.x0 = x;
        w.x1 = x + font * 0.5 * static_cast<double>(w.text.size());
        const bool no_box = (flags & 64) != 0 && !beside;
        w.y0 = no_box ? NAN : y;
        w.y1 = no_box ? INFINITY : y + font;
        w.font_size = font;
        w.line = line;
        x = w.x1 + 3;
        pages[page].words.push_back(std::move(w));
    }
    return pages;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The number's text as consecutive words of the page, the last perhaps with
// the separator the grammar dropped.
bool printed_on(const page_words& page, std::string_view text) {
    const std::vector<std::string_view> tokens = split(text);
    const std::vector<text_word>& words = page.words;
    for (size_t i = 0; i + tokens.size() <= words.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < tokens.size() && same; ++k) {
            const std::string_view w = words[i + k].text;
            same = k + 1 < tokens.size() ? w == tokens[k] : w.starts_with(tokens[k]);
        }
        if (same) return true;
    }
    return false;
}

void check_number(const printed_number& n, const page_words& page) {
    if (n.kind == number_kind::none || n.parts.empty() || n.text.empty()) fail("empty number");
    for (const int64_t p : n.parts)
        if (p < 0) fail("a negative part");
    const std::vector<std::string_view> tokens = split(n.text);
    if (tokens.empty() || tokens.size() > 2) fail("a number of more than two words");
    const std::string folded = fold(tokens.back());
    const number_word last{tokens.back(), folded};
    const number_reading r = read_number(std::span<const number_word>(&last, 1));
    if (r.status != number_read::number) fail("the number does not read back");
    const bool as_read = r.number.kind == n.kind && r.number.parts == n.parts;
    const bool as_letter =
        r.letter_or_roman && n.kind == number_kind::letter && r.letter_parts == n.parts;
    if (!as_read && !as_letter) fail("the number reads back as another");
    if (!printed_on(page, n.text)) fail("the number is not printed on its page");
}

int32_t parent_of(const std::vector<bookmark_target>& targets, size_t i) {
    const int32_t p = targets[i].parent;
    return p >= 0 && static_cast<size_t>(p) < i ? p : -1;
}

void check_fit(const std::vector<bookmark_target>& targets, const std::vector<printed_match>& got) {
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].why != printed_why::numbered) continue;
        const printed_number& n = got[i].number;
        const int32_t p = parent_of(targets, i);
        if (p >= 0 && n.parts.size() >= 2 &&
            got[static_cast<size_t>(p)].why == printed_why::numbered) {
            const printed_number& pn = got[static_cast<size_t>(p)].number;
            if (pn.kind != n.kind || pn.parts.size() >= n.parts.size() ||
                !std::equal(pn.parts.begin(), pn.parts.end(), n.parts.begin())) {
                fail("a number does not begin with its parent's");
            }
        }
        // The previous kept sibling of the same kind is smaller.
        for (size_t j = i; j-- > 0;) {
            if (parent_of(targets, j) != p || got[j].why != printed_why::numbered ||
                got[j].number.kind != n.kind) {
                continue;
            }
            if (!(got[j].number.parts < n.parts)) fail("siblings' numbers do not rise");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input in{data, size};
    const std::vector<bookmark_target> targets = decode_targets(in);
    std::vector<page_words> pages = decode_pages(in);
    const std::vector<printed_match> got = match_printed(targets, pages);
    if (got.size() != targets.size()) fail("one result a bookmark");
    for (size_t i = 0; i < got.size(); ++i) {
        const bookmark_target& t = targets[i];
        if ((t.page < 0) != (got[i].why == printed_why::no_destination))
            fail("no destination, or said so wrongly");
        if ((t.page == unread_page) != (got[i].why == printed_why::text_unavailable))
            fail("a page not read, or said so wrongly");
        if (got[i].why == printed_why::numbered)
            check_number(got[i].number, pages[static_cast<size_t>(t.page)]);
    }
    check_fit(targets, got);
    std::vector<page_words> reversed(pages.rbegin(), pages.rend());
    const std::vector<printed_match> again = match_printed(targets, reversed);
    for (size_t i = 0; i < got.size(); ++i) {
        if (again[i].why != got[i].why || again[i].number.text != got[i].number.text ||
            again[i].number.parts != got[i].number.parts)
            fail("the pages' order changed a result");
    }
    return 0;
}
