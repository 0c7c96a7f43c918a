// The order in which the outline's walk will first need each object
// stream, foreseen before it starts: every stream's dictionaries are
// scanned for their /First and /Next on a few threads, and the walk is run
// over those links alone. Writers number an outline's items in many ways
// (breadth first, depth first, in interleaved runs), and a reader that
// guesses the next streams from their numbers reads many twice; this one
// reads each once, in the walk's order, whatever the numbering.
#pragma once

#include <cstdint>
#include <vector>

#include "lean/lean_file.h"

// `streams` (the object streams of `file`, by the lowest number each
// holds) in the order a walk from item `first` (generation 0) meets them,
// then those it does not meet in their given order. What the scan reads is
// only a forecast: an object that does not read is taken as no link, and
// nothing of the file's reading is left changed.
std::vector<int64_t> foreseen_stream_order(const lean_file& file, int64_t first,
                                           const std::vector<int64_t>& streams, size_t threads);
