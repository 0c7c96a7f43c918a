/*
 * Turns a cross-reference stream's raw bytes into numbered rows. Opening first yields plain row
 * bytes, inflated and with any predictor undone, then checks the widths and number ranges; after
 * that each call decodes one fixed-size row and moves the cursor kept in xref_rows. Failures come
 * back as static phrases, from the opening directly and from the walk through `broken`, so a
 * caller must look there once the walk returns false.
 */
#include "appending/xref_stream.h"

#include <climits>

#include "appending/flate.h"
#include "reading/pdf_limits.h"

// No section of a real file inflates to more: a few bytes an object.
static const size_t inflate_limit = size_t{1} << 30;

// On false, `*out` may already hold the integers read before the failure.
bool read_xref_integers(std::string_view text, const pdf_value& value, std::vector<int64_t>* out) {
    if (value.first.kind != token_kind::array_open) return false;
    for (pdf_token t = next_token(text, value.first.end);; t = next_token(text, t.end)) {
        if (t.kind == token_kind::array_close) return t.end == value.end;
        if (t.kind != token_kind::integer || t.value < 0) return false;
        out->push_back(t.value);
    }
}

static const char* open_layout(const xref_stream_keys& keys, int64_t highest_number,
                               xref_rows* rows) {
    if (keys.widths.size() != 3 || keys.size < 0)
        return "a cross-reference stream without three widths or a /Size";
    rows->row_bytes = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (keys.widths[i] < 0 || keys.widths[i] > 8)
            return "a cross-reference field wider than 8 bytes";
        rows->widths[i] = keys.widths[i];
        rows->row_bytes += static_cast<size_t>(keys.widths[i]);
    }
    // Without /Index the rows number from 0: a /Size of 5 gives the pair 0, 5, objects 0 to 4.
    rows->index = keys.index.empty() ? std::vector<int64_t>{0, keys.size} : keys.index;
    if (rows->index.size() % 2 != 0 || rows->row_bytes == 0 || keys.widths[1] == 0)
        return "a cross-reference stream's /Index or /W does not read";
    for (size_t i = 0; i < rows->index.size(); i += 2) {
        int64_t first = rows->index[i], count = rows->index[i + 1];
        // Subtracting the count avoids a sum that could overflow. With a highest number of 10 and
        // a count of 3, `first` may be at most 8, for objects 8, 9 and 10.
        if (first < 0 || count < 0 || first > highest_number + 1 - count)
            return "an /Index past the objects readers take";
    }
    return nullptr;
}

static const char* unfilter(std::string_view raw, const xref_stream_keys& keys, xref_rows* rows) {
    if (keys.filtered && !keys.flate) return "a filter other than Flate";
    if (!keys.filtered) {
        // Only a view: `raw` must outlive the walk.
        rows->data = raw;
        return keys.predictor == 1 ? nullptr : "a predictor without a filter";
    }
    if (!inflate_bytes(raw, &rows->unfiltered, inflate_limit))
        return "a cross-reference stream does not inflate";
    if (keys.predictor >= 10 && keys.predictor <= 15) {
        if (!undo_png_predictor(&rows->unfiltered, keys.columns))
            return "a predictor's rows do not read";
    } else if (keys.predictor != 1) {
        return "a predictor other than PNG";
    }
    // The view points into this same struct, so `rows` must not be copied or moved during the
    // walk.
    rows->data = rows->unfiltered;
    return nullptr;
}

// Expects a fresh `rows`: the cursor (`pair`, `done`, `at`) is not reset here.
const char* open_xref_rows(std::string_view raw, const xref_stream_keys& keys,
                           int64_t highest_number, xref_rows* rows) {
    const char* why = unfilter(raw, keys, rows);
    return why ? why : open_layout(keys, highest_number, rows);
}

// A field of `width` bytes at `at`, first byte highest; -1 past 63 bits,
// a value no entry holds.
static int64_t field_value(std::string_view data, size_t at, int64_t width) {
    // Bytes 01 02 give 258; a width of 0 gives 0. Unsigned, so that eight bytes fit before the
    // range test.
    uint64_t value = 0;
    for (int64_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    return value > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(value);
}

static bool stop(xref_rows* rows, const char* why) {
    rows->broken = why;
    return false;
}

bool next_xref_row(xref_rows* rows, xref_row* row) {
    // A loop, since pairs with a count of 0 must be skipped too.
    while (rows->pair < rows->index.size() && rows->done == rows->index[rows->pair + 1]) {
        rows->pair += 2;
        rows->done = 0;
    }
    // Data past the rows is one the library warns of, and repairs.
    if (rows->pair >= rows->index.size()) {
        if (rows->at != rows->data.size())
            rows->broken = "bytes past a cross-reference stream's rows";
        return false;
    }
    // `at` never passes the data's end, so this subtraction cannot wrap.
    if (rows->data.size() - rows->at < rows->row_bytes)
        return stop(rows, "a cross-reference stream shorter than its rows");
    auto w0 = static_cast<size_t>(rows->widths[0]);
    auto w1 = static_cast<size_t>(rows->widths[1]);
    // Without a type field every row is of type 1.
    int64_t type = w0 == 0 ? 1 : field_value(rows->data, rows->at, rows->widths[0]);
    int64_t two = field_value(rows->data, rows->at + w0, rows->widths[1]);
    int64_t three = field_value(rows->data, rows->at + w0 + w1, rows->widths[2]);
    // The bound on the third field also keeps its cast to 32 bits lossless.
    if (type < 0 || type > 2 || two < 0 || three < 0 ||
        three > (type == 1 ? max_generation : int64_t{UINT32_MAX}))
        return stop(rows, "a cross-reference row does not read");
    *row = {rows->index[rows->pair] + rows->done, two, static_cast<uint32_t>(three),
            static_cast<uint8_t>(type)};
    ++rows->done;
    rows->at += rows->row_bytes;
    return true;
}
