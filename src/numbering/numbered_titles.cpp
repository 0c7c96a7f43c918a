#include "numbering/numbered_titles.h"

#include "reading/byte_class.h"
#include "reading/title_text.h"

static bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }
static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Past a run of characters that `accept` takes, at most `limit` long; false
// when the run is empty or longer.
template <typename accept_fn>
static bool take_run(std::string_view text, size_t* i, size_t limit, accept_fn accept) {
    size_t start = *i;
    while (*i < text.size() && accept(text[*i])) ++*i;
    return *i > start && *i - start <= limit;
}

// Past the first group: digits, or capital letters with the annex word
// optionally in front of them at the top level (required in the exact form).
static bool take_first_group(std::string_view text, size_t* i, int64_t groups,
                             const number_forms& forms) {
    if (*i < text.size() && is_digit(text[*i])) return take_run(text, i, 18, is_digit);
    if (forms.exact && !forms.letter_runs) return false;
    if (groups == 1 && !forms.annex_word.empty()) {
        size_t after = *i + forms.annex_word.size();
        bool word = text.substr(*i).starts_with(forms.annex_word) && after < text.size() &&
                    text[after] == ' ';
        if (word) *i = after + 1;
        if (!word && forms.exact) return false;
    }
    return take_run(text, i, forms.letter_runs ? 3 : 1, is_capital);
}

// Past the end of a number in the exact form: the final dot as asked, then
// one space; 0 when they are not there.
static int64_t exact_end(std::string_view text, size_t i, const number_forms& forms) {
    if (forms.final_dot) {
        if (i >= text.size() || text[i] != '.') return 0;
        ++i;
    }
    if (i >= text.size() || text[i] != ' ') return 0;
    return static_cast<int64_t>(i + 1);
}

int64_t leading_number_length(std::string_view text, int64_t groups, const number_forms& forms) {
    size_t i = 0;
    if (groups < 1 || !take_first_group(text, &i, groups, forms)) return 0;
    for (int64_t g = 1; g < groups; ++g) {
        if (i >= text.size() || text[i] != '.') return 0;
        ++i;
        if (!take_run(text, &i, 18, is_digit)) return 0;
    }
    if (forms.exact) return exact_end(text, i, forms);
    if (i < text.size() && text[i] == '.') ++i;
    if (i < text.size() && !is_space(text[i])) return 0;
    while (i < text.size() && is_space(text[i])) ++i;
    return static_cast<int64_t>(i);
}

int64_t number_groups(std::string_view number) {
    // An annex word, which may hold dots of its own, ends at the last space.
    size_t space = number.rfind(' ');
    int64_t groups = 1;
    for (size_t i = space == std::string_view::npos ? 0 : space; i + 1 < number.size(); ++i)
        if (number[i] == '.') ++groups;
    return groups;
}

old_numbers find_old_numbers(const outline_model& model, std::string_view image,
                             const number_forms& forms, bool renumber, numbering* numbers) {
    old_numbers counts;
    if (renumber) numbers->drop.assign(model.items.size(), 0);
    for (size_t i = 0; i < model.items.size(); ++i) {
        std::string_view number = number_of(*numbers, i);
        if (number.empty()) continue;
        ++counts.numbered;
        title_text text = decode_title_text(title_bytes(model, image, model.items[i]));
        int64_t length = leading_number_length(text.utf8, number_groups(number), forms);
        if (length == 0) continue;
        ++counts.looking_numbered;
        // The number is ASCII: one character is one unit of the title's encoding.
        if (renumber) numbers->drop[i] = length * text.unit;
    }
    return counts;
}

bool looks_numbered(const old_numbers& counts) {
    // One title alone ("2001 Results", "A Survey") never makes a file look numbered.
    return counts.looking_numbered >= 2 && 2 * counts.looking_numbered >= counts.numbered;
}
