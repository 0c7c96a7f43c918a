#include "printed/as_printed.h"

#include <algorithm>
#include <unordered_map>

#include "library/printed_targets.h"
#include "printed/page_text_client.h"

const char* printed_why_text(printed_why why) {
    switch (why) {
        case printed_why::numbered: return "numbered";
        case printed_why::no_destination: return "no destination";
        case printed_why::not_on_page: return "not found on its page";
        case printed_why::no_number: return "no number printed";
        case printed_why::did_not_fit: return "did not fit";
        case printed_why::printed_twice: return "printed twice";
        case printed_why::text_unavailable: return "page text unavailable";
        case printed_why::other_script_digits: return "digits of another script";
    }
    return "no number printed";
}

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The end of the word at `from` (past white space before it), and where the next begins.
static size_t word_end(std::string_view text, size_t from) {
    while (from < text.size() && !is_space(text[from])) ++from;
    return from;
}
static size_t next_word(std::string_view text, size_t from) {
    while (from < text.size() && is_space(text[from])) ++from;
    return from;
}

// Whether a reading of `kind` counts as a number a title begins with: a
// number with a word, or decimal, always; a letter or a roman numeral only
// where the heading prints that kind (a title may well begin "A Survey"), or
// with parts when any kind is looked for (`kind` none).
static bool counts_as(const number_reading& reading, bool with_word, number_kind kind) {
    if (reading.status != number_read::number) return false;
    number_kind read = reading.number.kind;
    if (with_word || read == number_kind::decimal) return true;
    // Looking for any number: a bare letter or numeral only with parts ("A.1").
    if (kind == number_kind::none) return reading.number.parts.size() > 1;
    if (reading.letter_or_roman) return kind == number_kind::letter || kind == number_kind::roman;
    return read == kind;
}

// The number `title` begins with, as leading_printed_number reads it; its
// length (with the white space after it) in *length, 0 when none.
static number_reading leading_reading(std::string_view title, number_kind kind, int64_t* length) {
    *length = 0;
    size_t first_end = word_end(title, 0);
    if (first_end == 0) return {};
    std::string first_folded = ascii_lower(title.substr(0, first_end));
    number_word words[2] = {{title.substr(0, first_end), first_folded}, {}};
    size_t end = 0;
    number_reading reading;
    if (is_number_word(first_folded)) {
        size_t second = next_word(title, first_end);
        size_t second_end = word_end(title, second);
        std::string second_folded = ascii_lower(title.substr(second, second_end - second));
        words[1] = {title.substr(second, second_end - second), second_folded};
        reading = read_number(words);
        if (second_end > second && counts_as(reading, true, kind)) end = second_end;
    } else {
        reading = read_number(std::span(words, 1));
        if (counts_as(reading, false, kind)) end = first_end;
    }
    if (end == 0) return {};
    *length = static_cast<int64_t>(next_word(title, end));
    return reading;
}

int64_t leading_printed_number(std::string_view title, number_kind kind) {
    int64_t length = 0;
    leading_reading(title, kind, &length);
    return length;
}

// True when `title` begins with `number`, then perhaps '.' or ':', then white
// space or its end.
static bool begins_with_number(std::string_view title, std::string_view number) {
    // Writers leave spaces before a title's own number (" IV. Standards").
    while (!title.empty() && is_space(title.front())) title.remove_prefix(1);
    if (number.empty() || !title.starts_with(number)) return false;
    size_t i = number.size();
    if (i < title.size() && (title[i] == '.' || title[i] == ':')) ++i;
    return i == title.size() || is_space(title[i]);
}

static bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Leaves every bookmark with one reason.
static void leave_all(as_printed_result* result, printed_why why, const std::string& reason) {
    for (printed_bookmark& b : result->bookmarks) {
        b.state = printed_state::left;
        b.why = why;
        b.reason = reason;
    }
}

// The pages the bookmarks lead to, ascending, each once.
static std::vector<int32_t> pages_to_read(const printed_targets& targets) {
    std::vector<int32_t> pages;
    for (const printed_target& t : targets.items)
        if (t.page >= 0) pages.push_back(t.page);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// The matcher's view of the bookmarks: their tops in the words' space.
static std::vector<bookmark_target> matcher_targets(const printed_targets& targets,
                                                    const page_text_reply& reply) {
    // The titles' folded forms are set by the caller, pass by pass.
    std::unordered_map<int32_t, const page_geometry*> geometry;
    for (const page_words& page : reply.pages) geometry[page.page] = &page.geometry;
    std::vector<bookmark_target> out;
    out.reserve(targets.items.size());
    for (size_t i = 0; i < targets.items.size(); ++i) {
        const printed_target& t = targets.items[i];
        bookmark_target b;
        b.parent = t.parent;
        b.page = t.page;
        auto found = geometry.find(t.page);
        if (t.has_top && found != geometry.end()) {
            b.has_top = true;
            b.top = to_text_space_top(*found->second, t.user_x, t.user_y);
        }
        out.push_back(std::move(b));
    }
    return out;
}

// The already-numbered rule, on one bookmark whose heading prints a number.
static void take_number(printed_bookmark* b, const printed_number& number) {
    b->number = number;
    if (!is_ascii(number.text)) {
        // The writers put numbers into titles of every encoding as ASCII.
        b->state = printed_state::left;
        b->reason = "a number of characters beyond ASCII";
        return;
    }
    if (begins_with_number(b->title, number.text)) {
        b->state = printed_state::already;
        return;
    }
    b->state = printed_state::to_number;
    number_reading old = leading_reading(b->title, number.kind, &b->old_length);
    b->old_number = b->title.substr(0, static_cast<size_t>(b->old_length));
    while (!b->old_number.empty() && is_space(b->old_number.back())) b->old_number.pop_back();
    // The same number in another form ("I Appendix" under "Part I"): it gives
    // way to the printed form, as no number is lost.
    bool same = b->old_length > 0 && old.number.parts == number.parts &&
                (old.number.kind == number.kind || old.letter_or_roman);
    b->same_number = same;
}

static void make_table(as_printed_result* result) {
    result->table = std::make_shared<printed_numbers>();
    for (const printed_bookmark& b : result->bookmarks) {
        if (b.state != printed_state::to_number) continue;
        printed_number_entry entry;
        entry.text = b.number.text;
        // "Chapter 3" takes no dot with --dot: only a number alone does.
        entry.decimal = b.number.kind == number_kind::decimal &&
                        b.number.text.find_first_not_of("0123456789.") == std::string::npos;
        entry.old_length = b.old_length;
        entry.same_number = b.same_number;
        result->table->by_item.emplace(printed_key(b.object_number, b.generation), entry);
    }
}

// The matches with each title as it stands, and where one begins with a
// number and is not found so, without it.
static std::vector<printed_match> match_both(const printed_targets& targets,
                                             const page_text_reply& reply,
                                             const std::vector<int64_t>& stripped_at) {
    std::vector<bookmark_target> asked = matcher_targets(targets, reply);
    size_t count = std::min(asked.size(), reply.folded_titles.size());
    bool any_stripped = false;
    for (size_t i = 0; i < count; ++i) {
        int64_t at = stripped_at[i];
        any_stripped = any_stripped || at >= 0;
        bool usable = at >= 0 && static_cast<size_t>(at) < reply.folded_titles.size();
        asked[i].folded_title = reply.folded_titles[usable ? static_cast<size_t>(at) : i];
        asked[i].number_stripped = usable;
    }
    std::vector<printed_match> matches = match_printed(asked, reply.pages);
    if (!any_stripped) return matches;
    for (size_t i = 0; i < count; ++i) {
        asked[i].folded_title = reply.folded_titles[i];
        asked[i].number_stripped = false;
    }
    std::vector<printed_match> whole = match_printed(asked, reply.pages);
    for (size_t i = 0; i < matches.size() && i < whole.size(); ++i) {
        if (stripped_at[i] >= 0 && matches[i].why != printed_why::numbered &&
            whole[i].why == printed_why::numbered) {
            matches[i] = whole[i];
        }
    }
    return matches;
}

as_printed_result find_printed_numbers(const as_printed_request& request) {
    as_printed_result result;
    printed_targets targets = read_printed_targets(request.image, request.password);
    result.status = targets.status;
    result.reason = targets.reason;
    result.needs_password = targets.needs_password;
    result.table = std::make_shared<printed_numbers>();
    if (targets.status != run_status::ok) return result;
    page_text_request ask;
    ask.input_path = request.input_path;
    ask.password = request.password;
    ask.pages = pages_to_read(targets);
    // A title that begins with a number is looked for without it too, so
    // that one already numbered is found after the number its heading prints.
    std::vector<int64_t> stripped_at(targets.items.size(), -1);
    for (const printed_target& t : targets.items) {
        printed_bookmark b;
        b.object_number = t.object_number;
        b.generation = t.generation;
        b.parent = t.parent;
        b.page = t.page;
        b.title = t.title;
        ask.titles.push_back(t.title);
        result.bookmarks.push_back(std::move(b));
    }
    for (size_t i = 0; i < targets.items.size(); ++i) {
        const std::string& title = targets.items[i].title;
        auto length = static_cast<size_t>(leading_printed_number(title, number_kind::none));
        if (length == 0 || length >= title.size()) continue;
        stripped_at[i] = static_cast<int64_t>(ask.titles.size());
        ask.titles.push_back(title.substr(length));
    }
    result.pages_read = static_cast<int32_t>(ask.pages.size());
#if NB_HAS_PAGE_TEXT
    page_text_reply reply = read_page_text(ask);
#else
    page_text_reply reply;
    reply.reason = "built without page text";
#endif
    if (!reply.ok) {
        result.text_available = false;
        result.text_reason = reply.reason;
        leave_all(&result, printed_why::text_unavailable, "page text unavailable: " + reply.reason);
        return result;
    }
    if (reply.page_count != targets.page_count) {
        result.text_available = false;
        result.text_reason = "readers disagree on the pages";
        leave_all(&result, printed_why::text_unavailable, result.text_reason);
        return result;
    }
    std::vector<printed_match> matches = match_both(targets, reply, stripped_at);
    for (size_t i = 0; i < result.bookmarks.size() && i < matches.size(); ++i) {
        printed_bookmark* b = &result.bookmarks[i];
        b->why = matches[i].why;
        if (b->why == printed_why::numbered) {
            take_number(b, matches[i].number);
        } else {
            b->reason = printed_why_text(b->why);
            // A title that begins with a number its heading does not print, for --check.
            b->old_length = leading_printed_number(b->title, number_kind::decimal);
            b->old_number = b->title.substr(0, static_cast<size_t>(b->old_length));
            while (!b->old_number.empty() && is_space(b->old_number.back()))
                b->old_number.pop_back();
        }
    }
    make_table(&result);
    return result;
}
