#include "appending/numbered_title.h"

#include <algorithm>

std::string numbered_title(std::string_view number, std::string_view old_title, int64_t drop) {
    // No number: the old one is only taken away.
    std::string head = number.empty() ? std::string() : std::string(number) + " ";
    bool little = old_title.substr(0, 2) == "\xFF\xFE";
    size_t mark = little || old_title.substr(0, 2) == "\xFE\xFF" ? 2
                  : old_title.substr(0, 3) == "\xEF\xBB\xBF"     ? 3
                                                                 : 0;
    std::string_view rest = old_title.substr(mark);
    rest.remove_prefix(std::min(rest.size(), static_cast<size_t>(drop > 0 ? drop : 0)));
    std::string title(old_title.substr(0, mark));
    if (mark == 2) {
        // The number is ASCII, so each of its bytes is one code unit, in
        // the mark's byte order.
        for (char c : head) {
            title += little ? c : '\0';
            title += little ? '\0' : c;
        }
    } else {
        title += head;
    }
    title += rest;
    return title;
}

std::string planned_title(const outline_model& model, const numbering& numbers, size_t i,
                          bool changed) {
    std::string old_title(span_text(model.title_store, item_title_raw(model, model.items[i])));
    if (!changed) return old_title;
    int64_t drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
    return numbered_title(number_of(numbers, i), old_title, drop);
}
