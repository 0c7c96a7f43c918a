// Flate for the lean path: zlib inflates (object streams do not say their
// inflated size), libdeflate deflates whole buffers; the PNG predictors of
// cross-reference streams are undone here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Inflates `data` into `out` (reused, its capacity kept). False when the
// data is not a whole zlib stream or would pass `limit` bytes.
bool inflate_bytes(std::string_view data, std::string* out, size_t limit);

// Deflates `data` as a zlib stream onto the end of `out` at `level` (1
// fastest, 12 smallest).
bool deflate_bytes(std::string_view data, std::string* out, int level);

// Undoes the PNG predictors (10 to 15: each row a filter byte, then
// `columns` bytes) of one byte per sample and one colour, in place. False
// when a row is cut short or a filter byte is unknown.
bool undo_png_predictor(std::string* data, int64_t columns);
