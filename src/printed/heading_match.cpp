#include "printed/heading_match.h"

#include <unordered_map>

// The stand-in: the first line that begins with a dotted decimal number and
// then the title.
static bool decimal(const std::string& text, printed_number* number) {
    if (text.empty()) return false;
    std::string kept = text;
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ':')) kept.pop_back();
    int64_t part = -1;
    for (char c : kept) {
        if (c >= '0' && c <= '9') {
            part = (part < 0 ? 0 : part * 10) + (c - '0');
        } else if (c == '.' && part >= 0) {
            number->parts.push_back(part);
            part = -1;
        } else {
            return false;
        }
    }
    if (part < 0) return false;
    number->parts.push_back(part);
    number->text = kept;
    number->kind = number_kind::decimal;
    number->same_line = true;
    return true;
}

static printed_match match_one(const bookmark_target& target, const page_words& page) {
    printed_match match;
    match.why = printed_why::not_on_page;
    for (size_t i = 0; i + 1 < page.words.size(); ++i) {
        bool begins = i == 0 || page.words[i - 1].line != page.words[i].line;
        if (!begins) continue;
        std::string rest;
        for (size_t k = i + 1; k < page.words.size() && page.words[k].line == page.words[i].line;
             ++k)
            rest += (rest.empty() ? "" : " ") + page.words[k].folded;
        if (rest.rfind(target.folded_title, 0) != 0) continue;
        printed_number number;
        if (!decimal(page.words[i].text, &number)) continue;
        match.why = printed_why::numbered;
        match.number = number;
        return match;
    }
    return match;
}

std::vector<printed_match> match_printed(const std::vector<bookmark_target>& targets,
                                         const std::vector<page_words>& pages) {
    std::unordered_map<int32_t, const page_words*> by_page;
    for (const page_words& page : pages) by_page[page.page] = &page;
    std::vector<printed_match> matches;
    for (const bookmark_target& target : targets) {
        auto found = by_page.find(target.page);
        if (target.page < 0 || found == by_page.end()) {
            matches.push_back({printed_why::no_destination, {}});
            continue;
        }
        matches.push_back(match_one(target, *found->second));
    }
    return matches;
}
