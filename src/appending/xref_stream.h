// A cross-reference stream's rows, read as both of the tool's own section
// readers read them: the fast reader (lean/lean_file) and the check of the
// section an update appends (appending/section_check). Each of the two reads
// the stream's dictionary, and decides what the entries mean, on its own,
// so that the check stays a reader apart from the writers it checks; the
// rows' layout, their limits and the decoder are this one's, so that the
// two cannot read one section two ways. Standard library and the tool's
// inflate only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/pdf_lexer.h"

// What a section's dictionary says of its rows (a table's trailer gives
// /Size alone of them).
struct xref_stream_keys {
    int64_t size = -1;                   // /Size; -1 when it is no count
    std::vector<int64_t> widths, index;  // /W and /Index
    bool filtered = false;               // a /Filter is given
    bool flate = false;                  // and it is /FlateDecode
    int64_t predictor = 1;               // /DecodeParms
    int64_t columns = 1;
};

// The integers of the array `value` (of `text`), none negative, into
// `*out`; false when anything else stands in it.
bool read_xref_integers(std::string_view text, const pdf_value& value, std::vector<int64_t>* out);

// One row: type 0 (free), 1 (offset from the header, generation) or 2
// (object stream, index in it). 24 bytes: a million of them are held.
struct xref_row {
    int64_t number = 0;
    int64_t field2 = 0;
    uint32_t field3 = 0;
    uint8_t type = 0;
};

// A walk over one stream's rows.
struct xref_rows {
    std::string unfiltered;  // the data inflated, its predictor undone
    std::string_view data;   // the rows
    int64_t widths[3] = {};
    size_t row_bytes = 0;
    std::vector<int64_t> index;    // pairs: the first number, the count
    size_t pair = 0;               // the pair being read
    int64_t done = 0;              // its rows read
    size_t at = 0;                 // the next row's first byte
    const char* broken = nullptr;  // why the walk stopped short, a static phrase
};

// Opens the rows of `raw`, the stream's data as the file holds it: three
// widths of up to 8 bytes, a second field of at least one (it has no
// default), /Index pairs (or 0 and /Size) naming no number past
// `highest_number`, Flate or no filter, PNG predictors or none. Null when
// the rows may be walked, else why not, a static phrase. The highest number
// is the caller's: the fast reader takes what every reader does, while the
// check of an update takes what the writer kept of the file's own numbers.
const char* open_xref_rows(std::string_view raw, const xref_stream_keys& keys,
                           int64_t highest_number, xref_rows* rows);

// The next row into `*row`; false after the last. A field past 63 bits, a
// type past 2, a generation past the limit, data short of the rows or
// bytes past them stop the walk with `rows->broken` set.
bool next_xref_row(xref_rows* rows, xref_row* row);
