// The outline as it would be numbered, as text for a person to read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numbering/numbering.h"
#include "reading/outline_model.h"

// One line a bookmark in tree order: two spaces of indent a level below the
// top, "+ " for a closed item with children, "- " for an open one, two
// spaces for one without, then the title as UTF-8 (line breaks and tabs as
// spaces). `counts` by item index is each item's /Count as it would be
// written. `notes`, when given, adds to an item's line two spaces and the
// text kept for it by printed_key of its object. Titles are shown as
// base/shown_text.h shows them. False when the indents alone would take
// more than max_number_bytes (an outline nested past some 11,500 levels
// deep): they grow with the square of the depth.
bool list_outline(const outline_model& model, std::string_view image, const numbering& numbers,
                  const std::vector<int64_t>& counts,
                  const std::unordered_map<int64_t, std::string>* notes, std::string* listing);

// The title of `item` as it would be written, as UTF-8, shown as
// base/shown_text.h shows it.
std::string numbered_title(const outline_model& model, std::string_view image,
                           const numbering& numbers, size_t item);
