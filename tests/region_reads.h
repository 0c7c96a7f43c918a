// The outline region read by its reader alone and with readers ahead of it,
// for the tests and the fuzz target: both must read the same outline, give
// the same diagnostics and end at the same place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reading/region_read_ahead.h"

// All that reading the region from `start` as `reading` says gives: status,
// log, region end, every item and record with its keys, and how each is
// stored, as one text.
std::string region_read_text(std::string_view text, int64_t start, const region_reading& reading);

// Empty when the region from `start` reads alike alone and ahead in chunks
// of `chunk_bytes` on `threads` threads; else both texts, told apart.
std::string region_reads_differ(std::string_view text, int64_t start, int64_t chunk_bytes,
                                size_t threads);
