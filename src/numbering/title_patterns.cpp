/*
 * Compiles the patterns of items to leave unnumbered and runs them over the outline's titles, with
 * one set of options for both the lone check and the joined match.
 */
#include "numbering/title_patterns.h"

#include <re2/re2.h>

#include "reading/byte_class.h"
#include "reading/title_text.h"

static RE2::Options pattern_options() {
    RE2::Options options;
    options.set_case_sensitive(false);
    // A bad pattern is reported through the return values alone, not in RE2's own log.
    options.set_log_errors(false);
    return options;
}

std::string pattern_error(const std::string& pattern) {
    RE2 compiled(pattern, pattern_options());
    return compiled.ok() ? std::string() : compiled.error();
}

// Trimmed of what isspace takes.
static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_c_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c_space(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<bool> match_titles(const outline_model& model, std::string_view image,
                               const std::vector<std::string>& patterns, bool* compiled) {
    std::vector<bool> matched(model.items.size(), false);
    *compiled = true;
    if (patterns.empty()) return matched;
    // One alternation, so each title is read once whatever the number of patterns.
    std::string joined;
    // The groups keep an inline flag such as (?-i) within its own pattern: "a|b" and "c" join as
    // "(?:a|b)|(?:c)".
    for (const std::string& pattern : patterns)
        joined += (joined.empty() ? "(?:" : "|(?:") + pattern + ")";
    RE2 any(joined, pattern_options());
    *compiled = any.ok();
    if (!any.ok()) return matched;
    // Item 0, the root, stays false.
    for (size_t i = 1; i < model.items.size(); ++i) {
        title_text text = decode_title_text(title_bytes(model, image, model.items[i]));
        matched[i] = RE2::FullMatch(trimmed(text.utf8), any);
    }
    return matched;
}
