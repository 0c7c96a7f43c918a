// The lean reader's walk of the outline: the catalog's /Outlines, then
// /First and /Next as the general reader walks them, into the shared
// outline model, with each item's other keys kept as the file writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lean/lean_file.h"
#include "lean/read_ahead.h"
#include "reading/outline_model.h"

// What the walk keeps of an item's other keys: their digest (the writer
// reads them again from the file, and checks them by it), and its /Title's
// text when that is no string (a reference to one included, which is read
// through for the model), in the arena.
// 16 bytes: a million of them are held.
struct lean_keys {
    uint64_t digest = 0;        // keys_digest of the pairs
    uint32_t title_text = 0;    // 1 + the place in title_texts of the /Title's text; 0 none
    uint16_t title_length = 0;  // of the /Title text
    bool has_count = false;     // the item has a /Count, an integer
    bool title_direct = false;  // its /Title is a string in the item itself
};

// Bytes kept in blocks that never move; a position is its block (the high
// 32 bits) and its place there.
struct lean_arena {
    std::vector<std::string> blocks;
};

// Appends `text`, whole in one block; returns its position.
int64_t arena_add(lean_arena* arena, std::string_view text);
std::string_view arena_text(const lean_arena& arena, int64_t start, size_t length);

// Where an item's other keys are kept: a block, and their place in it.
struct kept_text {
    uint32_t block = 0;
    uint32_t start = 0;
    uint32_t length = 0;
};

struct lean_outline {
    outline_model model;
    std::vector<lean_keys> keys;  // by item index
    // The /Title texts that are no strings, and where each stands in it.
    lean_arena arena;
    std::vector<int64_t> title_texts;
    // Each item's other keys as the walk read them (by item index), kept
    // for the writer while they are few; none when it reads them again.
    std::vector<std::unique_ptr<std::string>> pair_blocks;
    std::vector<kept_text> pairs_at;
    int64_t catalog_number = 0;
    int64_t catalog_generation = 0;
    bool version_allows_streams = false;  // the header or the catalog's /Version says 1.5 or later
};

enum class lean_status { read, no_bookmarks, declined };

// Reads the sections, the encryption (with `password` when given) and the
// outline. Declines on anything the general reader should read instead.
lean_status read_lean_outline(const lean_bytes& bytes, const file_password& password,
                              const read_ahead_limits& limits, lean_file* file,
                              lean_outline* outline);

enum class signature_answer { unsigned_file, signed_file, unknown };

// A signature field (/FT /Sig in the form's fields) or a /ByteRange in the
// dictionary of any plain object of any revision; stream data is never read.
signature_answer lean_signature(lean_file* file, const lean_outline& outline);

// The text of item `index`'s /Title when no string.
std::string_view item_title_text(const lean_outline& outline, size_t index);

// Item `index`'s other keys, where kept.
std::string_view item_pairs(const lean_outline& outline, size_t index);

// A test the caller may make once the file's objects are counted, before
// any is read: true rules a signature out (the answer is then unsigned_file).
using signature_ruled_out = std::function<bool(size_t objects)>;

// The same on a file not read yet, unencrypted, whose header stands at
// `header`; `ruled_out`, where given, is asked first.
signature_answer lean_signature_of(std::string_view image, int64_t header,
                                   const signature_ruled_out& ruled_out = {});

// Reads the one item `number` `generation` of `file` into `into` (cleared
// first) as the walk reads it, its links not followed. False when it does
// not read.
bool read_lean_item(lean_file* file, int64_t number, int64_t generation, bool root,
                    lean_outline* into);
