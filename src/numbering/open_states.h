// Bookmarks open down to a level: the /Count each item then carries.
#pragma once

#include <cstdint>
#include <vector>

#include "reading/outline_model.h"

// By item index, for the tree the root reaches: the /Count of each item when
// the items at levels 1 to `open_level` are open and deeper ones closed. As
// the standard defines it: an open item counts its visible descendants, a
// closed one the negated number it would show if opened, an item without
// children 0 (no /Count); the root counts the items visible at all.
std::vector<int64_t> counts_for_open_level(const outline_model& model, int64_t open_level);
