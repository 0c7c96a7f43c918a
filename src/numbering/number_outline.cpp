#include "numbering/number_outline.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <iterator>

#include "numbering/numbered_titles.h"
#include "numbering/open_states.h"
#include "numbering/title_patterns.h"
#include "reading/title_text.h"

// A prefix kept as its components: the text is made only for the bookmarks
// that are numbered, so a deep chain of skipped ones costs no long strings.
namespace {
struct prefix {
    bool letter = false;  // the top component is a capital letter, parts[0] from 0 for A
    std::vector<int64_t> parts;
};
}  // namespace

// Annex letters as spreadsheet columns name them: A to Z, then AA, AB ...
static std::string letters_of(int64_t index) {
    std::string reversed;
    for (int64_t n = index + 1; n > 0; n = (n - 1) / 26)
        reversed += static_cast<char>('A' + (n - 1) % 26);
    return std::string(reversed.rbegin(), reversed.rend());
}

static void put_number(std::string* out, int64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, static_cast<size_t>(result.ptr - digits));
}

// Appends the text of `p`.
static void put_prefix(std::string* out, const prefix& p, const numbering_rules& rules) {
    if (!p.letter) {
        put_number(out, p.parts[0]);
    } else if (p.parts.size() == 1 && !rules.annex_word.empty()) {
        *out += rules.annex_word;
        *out += ' ';
        *out += letters_of(p.parts[0]);
    } else {
        *out += letters_of(p.parts[0]);
    }
    for (size_t i = 1; i < p.parts.size(); ++i) {
        *out += '.';
        put_number(out, p.parts[i]);
    }
    if (rules.final_dot) *out += '.';
}

// Appends item `index`'s number to the numbering's text.
static void add_number(numbering* result, size_t index, const prefix& p,
                       const numbering_rules& rules) {
    auto start = static_cast<int64_t>(result->number_text.size());
    assert(start <= (INT64_MAX >> number_length_bits));
    put_prefix(&result->number_text, p, rules);
    auto length = static_cast<int64_t>(result->number_text.size()) - start;
    result->number_text += '\0';
    result->number_start[index] =
        start << number_length_bits | std::min<int64_t>(length, number_length_unknown);
}

// The bytes of a title in its own encoding that `utf8_length` bytes of its
// UTF-8 text stand for: one a character in PDFDocEncoding, two a UTF-16 unit.
static int64_t encoded_length(const title_text& text, int64_t utf8_length) {
    if (text.mark == 3) return utf8_length;
    int64_t units = 0;
    for (int64_t i = 0; i < utf8_length && i < static_cast<int64_t>(text.utf8.size()); ++i) {
        auto byte = static_cast<unsigned char>(text.utf8[static_cast<size_t>(i)]);
        if ((byte & 0xC0) != 0x80) units += text.unit == 2 && byte >= 0xF0 ? 2 : 1;
    }
    return units * text.unit;
}

// Gives item `index` the number its heading prints, where the table holds one.
static void add_printed(const outline_model& model, std::string_view image, size_t index,
                        const numbering_rules& rules, numbering* result) {
    const outline_item& item = model.items[index];
    auto found = rules.printed->by_item.find(
        printed_key(item_number(model, item), item_generation(model, item)));
    if (found == rules.printed->by_item.end()) return;
    const printed_number_entry& entry = found->second;
    auto start = static_cast<int64_t>(result->number_text.size());
    result->number_text += entry.text;
    bool dotted = !entry.text.empty() && entry.text.back() == '.';
    if (rules.final_dot && entry.decimal && !dotted) result->number_text += '.';
    auto length = static_cast<int64_t>(result->number_text.size()) - start;
    result->number_text += '\0';
    result->number_start[index] =
        start << number_length_bits | std::min<int64_t>(length, number_length_unknown);
    ++result->numbered;
    if (entry.old_length <= 0) return;
    if (!entry.same_number) ++result->looking_numbered;
    if (!rules.renumber && !entry.same_number) return;
    if (result->drop.size() != model.items.size()) result->drop.assign(model.items.size(), 0);
    title_text text = decode_title_text(title_bytes(model, image, item));
    result->drop[index] = encoded_length(text, entry.old_length);
}

// The dialogue's letters stop before Z: that bookmark and the ones after it
// keep their titles.
static bool is_z(const prefix& p, const numbering_rules& rules) {
    return p.letter && p.parts[0] == 25 && !rules.letters_past_z;
}

// The first part of the prefix once the walk leaves a bookmark of the first
// numbered level and has counted `visit_count` bookmarks: the number of the
// next bookmark of that level, wherever it is.
static void advance_first_part(prefix* p, int64_t visit_count, const numbering_rules& rules) {
    if (visit_count <= rules.skip_count) {
        // still among the skipped bookmarks: the prefix waits
    } else if (!p->letter && p->parts[0] == rules.last_decimal) {
        p->letter = true;
        p->parts[0] = 0;
    } else if (p->letter) {
        if (!is_z(*p, rules)) ++p->parts[0];
    } else {
        ++p->parts[0];
    }
}

// The walk that gives the numbers; `left_out` by item index. The prefix has
// a part for each level from the first numbered one down to the walk's;
// its first part is kept while the walk passes the levels above. False,
// the walk stopped, once the numbers take more than max_number_text.
static bool number_tree(const outline_model& model, std::string_view image,
                        const numbering_rules& rules, const std::vector<bool>& left_out,
                        numbering* result) {
    // The depth (0 at the top) of the first numbered level.
    const int64_t first = static_cast<int64_t>(rules.from_level) - 1;
    int32_t current = model.items[0].first_child;
    prefix p;
    p.parts.push_back(rules.start);
    std::vector<int32_t> parents;
    int64_t visit_count = 0;
    // The depth of the item, on the walk's path, that is passed over with the
    // items below it; -1 when there is none.
    int64_t silent_from = -1;
    auto usable = [&](int32_t index) {
        return index >= 0 && !result->reached[static_cast<size_t>(index)];
    };
    for (;;) {
        result->reached[static_cast<size_t>(current)] = true;
        auto depth = static_cast<int64_t>(parents.size());
        if (silent_from < 0 && left_out[static_cast<size_t>(current)]) silent_from = depth;
        bool counted =
            silent_from < 0 && depth >= first && (rules.depth == 0 || depth - first < rules.depth);
        if (counted && rules.printed) {
            add_printed(model, image, static_cast<size_t>(current), rules, result);
        } else if (counted) {
            if (visit_count >= rules.skip_count && !is_z(p, rules)) {
                add_number(result, static_cast<size_t>(current), p, rules);
                ++result->numbered;
                if (std::ssize(result->number_text) > max_number_text) return false;
            }
            ++visit_count;
        }
        int32_t child = model.items[static_cast<size_t>(current)].first_child;
        if (usable(child)) {
            parents.push_back(current);
            if (depth >= first) p.parts.push_back(1);
            current = child;
            continue;
        }
        // Climb until a bookmark with an unvisited next sibling.
        for (;;) {
            int32_t sibling = model.items[static_cast<size_t>(current)].next_sibling;
            depth = static_cast<int64_t>(parents.size());
            bool passed_over = silent_from == depth;
            if (passed_over) silent_from = -1;
            // A bookmark passed over, or below one, leaves its number to the next one.
            bool moves_on = !passed_over && silent_from < 0;
            if (moves_on && depth == first) advance_first_part(&p, visit_count, rules);
            if (usable(sibling)) {
                if (moves_on && depth > first) ++p.parts.back();
                current = sibling;
                break;
            }
            if (parents.empty()) return true;
            current = parents.back();
            parents.pop_back();
            if (depth > first) p.parts.pop_back();
        }
    }
}

// Sets up the /Count rule written_count applies: an open level gives every
// count from the tree, and so does close all by the standard's rule (every
// item closed: open level 0), but for the items without children, whose
// counts stay as read, as closing shows none of them (an object that only
// looks like an item, reached through a damaged link, keeps its /Count);
// the dialogue's close-all negates the counts as read.
static void choose_counts(const outline_model& model, const numbering_rules& rules,
                          numbering* result) {
    if (rules.open_level >= 0) {
        result->counts = counts_for_open_level(model, rules.open_level);
    } else if (rules.close_all && rules.closing == close_rule::standard) {
        result->counts = counts_for_open_level(model, 0);
        for (size_t i = 0; i < result->counts.size(); ++i)
            if (result->counts[i] == 0) result->counts[i] = item_count(model, model.items[i]);
    } else {
        result->negate_read_counts = rules.close_all;
    }
}

// The rules of the walk that --strip makes: every reached item numbered, so
// that its number's groups give its depth; the numbers are then taken away.
static numbering_rules every_depth(numbering_rules rules) {
    rules.skip_count = 0;
    rules.depth = 0;
    rules.unnumbered.clear();
    rules.letters_past_z = true;
    rules.open_level = -1;
    return rules;
}

// Leaves only the numbers found in the titles to be taken away.
static void take_numbers_away(numbering* result, const old_numbers& found) {
    result->number_text.clear();
    result->number_start.assign(result->number_start.size(), -1);
    result->numbered = found.looking_numbered;
    result->looking_numbered = 0;
}

run_status number_outline(const outline_model& model, const numbering_rules& asked,
                          numbering* result, message_log* log, std::string_view image) {
    const numbering_rules& rules = asked.strip ? every_depth(asked) : asked;
    size_t size = model.items.size();
    result->number_text.clear();
    result->number_start.assign(size, -1);
    result->reached.assign(size, false);
    result->drop.clear();
    result->counts.clear();
    result->numbered = 0;
    result->looking_numbered = 0;
    result->reached[0] = true;  // the root is never numbered
    result->negate_read_counts = false;
    if (model.items[0].first_child < 0) {
        // The dialogue's words for an outline without items, pinned by its tests: meant.
        log_message(log, "index builder called with null pointer! ptr=%d prefix=%s\n", 0, "1");
        return run_status::no_first_item;
    }
    bool compiled = true;
    std::vector<bool> left_out = match_titles(model, image, rules.unnumbered, &compiled);
    if (!compiled) {
        log_refusal(log, "a pattern of titles to leave unnumbered does not compile");
        return run_status::refused;
    }
    if (!number_tree(model, image, rules, left_out, result)) {
        log_refusal(log, printf_text("the section numbers of an outline this deep would take "
                                     "more than %lld MiB",
                                     static_cast<long long>(max_number_text >> 20)));
        return run_status::refused;
    }
    choose_counts(model, rules, result);
    if (rules.printed) return run_status::ok;
    if (!rules.renumber && !rules.count_old_numbers && !rules.strip) return run_status::ok;
    number_forms forms;
    forms.letter_runs = rules.letters_past_z && rules.last_decimal >= 0;
    forms.annex_word = rules.annex_word;
    forms.exact = rules.strip;
    forms.final_dot = rules.final_dot;
    old_numbers counts =
        find_old_numbers(model, image, forms, rules.renumber || rules.strip, result);
    result->looking_numbered = counts.looking_numbered;
    if (rules.strip) take_numbers_away(result, counts);
    return run_status::ok;
}
