// The outline as it would be numbered, as text for a person to read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numbering/numbering.h"
#include "reading/outline_model.h"

// The most bytes of indent a listing may hold in all: a line's indent grows
// with its depth, so a deep outline's grows as the square of the depth, and
// the listing is held whole before it is printed.
inline constexpr int64_t max_listing_indent = int64_t{256} << 20;

// One line a bookmark in tree order: two spaces of indent a level below the
// top, "+ " for a closed item with children, "- " for an open one, two
// spaces for one without, then the title as UTF-8 (line breaks and tabs as
// spaces). `counts` by item index is each item's /Count as it would be
// written. `notes`, when given, adds to an item's line two spaces and the
// text kept for it by printed_key of its object. False, `out` left empty,
// when the indent would take more than max_listing_indent.
bool list_outline(const outline_model& model, std::string_view image, const numbering& numbers,
                  const std::vector<int64_t>& counts, std::string* out,
                  const std::unordered_map<int64_t, std::string>* notes = nullptr);

// The title of `item` as it would be written, as UTF-8.
std::string numbered_title(const outline_model& model, std::string_view image,
                           const numbering& numbers, size_t item);
