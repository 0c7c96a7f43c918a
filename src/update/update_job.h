// The update path: numbers the outline of a PDF file in any layout by
// appending an incremental update, so that every byte of the input stays.
// Nothing of the PDF library behind it shows through this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_status.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

struct update_settings {
    numbering_rules rules;
    std::string name = "input";  // the file's own name, as the library's messages give it
    bool password_given = false;
    std::string password;  // opens the file as its user or owner password
};

struct update_run {
    run_status status = run_status::ok;
    std::string messages;    // diagnostics and the refusal reason, one line each, ending in '\n'
    std::string appended;    // the incremental update: the output is the input's bytes, then these
    int64_t numbered = 0;    // titles numbered
    bool is_signed = false;  // the file holds a signature (field or /ByteRange in any revision)
    bool needs_password = false;  // refused: no password given, or none given, opened it
    // refused: the PDF library could not open the file (no password would):
    // it found no cross-references and no trailer it could rebuild them from.
    bool unopened = false;
    int64_t rewritten = 0;  // outline objects written again in the update
    // The input was damaged: the update's section lists every object where
    // the library found it, so that the output reads without repair.
    bool repaired = false;
    // When refused: the reason as one printable line, the tool's words first
    // and the library's own after them ("...; the PDF library says: ...").
    std::string reason;
    std::vector<std::string> warnings;  // the diagnostics among the messages, as data
    bool lean = false;  // the lean path numbered the file (src/lean/), not the library
    // Where the library read the file: why the lean path declined it, a
    // static phrase of its own (never a title or the password); null otherwise.
    const char* lean_declined = nullptr;
    // The outline as read and as numbered, for a preview or a check of the
    // titles before the update is written.
    outline_model model;
    numbering numbers;
};

// Reads `image` (the whole file) with the general reader, numbers its
// outline and builds the update, then reads the output back (the tool's own
// reading of the new section, and the library's of the whole) and compares
// it with the input. No outline: no_bookmarks; a file that is damaged beyond
// a faithful update, needs a password or forbids assembly, or an output that
// does not read back as planned: refused, with the reason in `reason` and
// (as an "Error - " line) in `messages`.
//
// Files in today's layouts are read, written and checked by the lean path
// (src/lean/) without the library; where it declines, run_general_update
// reads the file from the start.
update_run run_update(std::string_view image, const update_settings& settings);

// The same with the library alone.
update_run run_general_update(std::string_view image, const update_settings& settings);

// The same with the lean path alone; `*declined` says whether it declined
// the file (the run's lean_declined why), `*fault` what failed where the read-back did.
update_run run_lean_update(std::string_view image, const update_settings& settings, bool* declined,
                           std::string* fault);

// What one pass over the file's bytes finds.
struct byte_scan {
    bool signature = false;       // a /ByteRange, or /Sig as a field or dictionary type
    bool object_streams = false;  // /ObjStm: dictionaries the bytes do not show
};

// True when the file holds a signature: the in-place path must not move its
// bytes. `scan` is scan_bytes(image), the pass made first (on a thread of its
// own beside the in-place reading): the lean reader's answer where it can
// give one (a /FT /Sig field, or a /ByteRange in any revision's
// dictionaries), else scan_names; where that shows no signature but object
// streams, the file is opened to look.
byte_scan scan_bytes(std::string_view image);

// The pass over every name of the file's bytes that scan_bytes makes where
// the lean reader cannot tell: /ByteRange, or /Sig as a name, anywhere.
byte_scan scan_names(std::string_view image);
bool has_signature(std::string_view image, const byte_scan& scan);

// True when the section the last startxref names is a cross-reference
// stream, read as the tool's own section check reads it.
bool ends_with_xref_stream(std::string_view image);

// True when the general reader finds an outline with at least one item.
bool general_reader_finds_outline(std::string_view image);
