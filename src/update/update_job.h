// The update path: numbers the outline of a PDF file in any layout by
// appending an incremental update, so that every byte of the input stays.
// Nothing of the PDF library behind it shows through this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/numbering.h"
#include "reading/outline_model.h"
#include "reading/run_status.h"

struct update_settings {
    numbering_rules rules;
};

struct update_run {
    run_status status = run_status::ok;
    std::string messages;    // diagnostics and the refusal reason, one line each, ending in '\n'
    std::string appended;    // the incremental update: the output is the input's bytes, then these
    int64_t numbered = 0;    // titles numbered
    bool is_signed = false;  // the file holds a signature (field or /ByteRange in any revision)
    int64_t rewritten = 0;   // outline objects written again in the update
    // The outline as read and as numbered, for a preview or a check of the
    // titles before the update is written.
    outline_model model;
    numbering numbers;
};

// Reads `image` (the whole file) with the general reader, numbers its
// outline and builds the update. No outline: no_bookmarks; a file that is
// damaged beyond reading, needs a password or forbids assembly: refused,
// with the reason in `messages`.
update_run run_update(std::string_view image, const update_settings& settings);

// What one pass over the file's bytes finds.
struct byte_scan {
    bool signature = false;       // a /ByteRange, or /Sig as a field or dictionary type
    bool object_streams = false;  // /ObjStm: dictionaries the bytes do not show
};

// True when the file holds a signature: the in-place path must not move its
// bytes. `scan` is scan_bytes(image), the pass made first (on a thread of its
// own beside the in-place reading); where the bytes show no signature but
// object streams, the file is opened to look.
byte_scan scan_bytes(std::string_view image);
bool has_signature(std::string_view image, const byte_scan& scan);

// True when the general reader finds an outline with at least one item.
bool general_reader_finds_outline(std::string_view image);
