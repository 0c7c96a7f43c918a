// Titles matched against the patterns of items to leave unnumbered. RE2 runs
// in time linear in the title and without deep recursion, so a long title in
// a hostile file cannot exhaust the stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reading/outline_model.h"

// Empty when `pattern` compiles; otherwise the reason it does not.
std::string pattern_error(const std::string& pattern);

// By item index: true for the items whose title, decoded to UTF-8 with white
// space at both ends trimmed, matches one of `patterns` as a whole, in any
// case. False in `error` when a pattern does not compile (none match then).
std::vector<bool> match_titles(const outline_model& model, std::string_view image,
                               const std::vector<std::string>& patterns, bool* compiled);
