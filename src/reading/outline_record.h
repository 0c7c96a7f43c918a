// The outline as the line pass reads it: the shared model, and beside each
// item what only the in-place rewrite needs, in a record of the same index.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "reading/byte_span.h"
#include "reading/number_table.h"
#include "reading/outline_model.h"

// A reference N G R; number 0 means absent.
struct object_ref {
    int64_t number = 0;
    int64_t generation = 0;
};

// One object of the outline region, in file order, as its readers see it
// (record_at makes it from what is stored). The references are kept as
// written, so that a rewritten object names what it named before.
struct outline_record {
    object_ref first;
    object_ref next;
    object_ref last;
    object_ref parent;
    object_ref prev;
    byte_span dest;                // the /Dest value as written; empty when absent
    byte_span object;              // from the header to the end of the endobj line
    int64_t gap_start = 0;         // the end of the object before it (the region's start)
    bool dictionary = false;       // its body was read as a dictionary, key by key
    bool endobj_ends_line = true;  // nothing but white space follows endobj on its line
    // Keys no rule captured, each from its name to the end of its value, as
    // indices [other_begin, other_end) for other_key.
    int64_t other_begin = 0;
    int64_t other_end = 0;
    bool wide = false;  // stored at full width: its keys are in wide_keys
};

// A record as stored, for a million of them: references of generation 0 by
// their 32-bit numbers, positions as 32-bit offsets from the region's start
// and from the object's. A record that does not fit is kept whole in
// inplace_outline::wide_records, `end` then being its index there.
struct packed_record {
    uint32_t refs[5] = {};     // first, next, last, parent, prev
    uint32_t end = 0;          // the object's end, from the region's start
    uint32_t other_begin = 0;  // its first key in inplace_outline::other_keys
    uint16_t dest_offset = 0;  // from the object's start
    uint8_t dest_length = 0;   // 0 when there is none
    uint8_t bits = 0;          // see outline_record.cpp
};
// 32 bytes, against 152 for an outline_record: a million records take 32 MB.
// Nothing is cut: pack() refuses a value that does not fit, and the record
// is then kept whole.
static_assert(sizeof(packed_record) == 32, "one record a bookmark, in 32 bytes");

// A key of a packed record: from the object's start.
struct packed_span {
    uint16_t offset = 0;
    uint16_t length = 0;
};

struct inplace_outline {
    outline_model model;       // item i is the object of record i; item 0 the root
    int64_t region_start = 0;  // where the region, and its first record, begin
    // A deque: a million records grow without being copied again and again.
    std::deque<packed_record> records;
    std::vector<packed_span> other_keys;
    std::vector<outline_record> wide_records;
    std::vector<byte_span> wide_keys;
};

// Appends the item and the record of an object, with the keys no rule
// captured, in order; the record's own key indices are not read.
void add_outline_object(inplace_outline* outline, const item_values& item,
                        const outline_record& record, span_run keys);

// Record i as its readers see it.
outline_record record_at(const inplace_outline& outline, size_t i);

// Sets *record to record i, as record_at gives it; for the passes that read
// the records one after another into one scratch.
void read_record(const inplace_outline& outline, size_t i, outline_record* record);

// Where record i's object ends.
int64_t record_end(const inplace_outline& outline, size_t i);

// The bytes between record i's object and the object before it (or the
// region's start), without making the whole record.
int64_t record_gap(const inplace_outline& outline, size_t i);

// True when record i's /First or /Next names object `number`.
bool record_names(const inplace_outline& outline, size_t i, int64_t number);

// True when record i's body was read as a dictionary, key by key.
bool record_is_dictionary(const inplace_outline& outline, size_t i);

// Key k of `record`, one of [record.other_begin, record.other_end), in the image.
byte_span other_key(const inplace_outline& outline, const outline_record& record, int64_t k);

// Empties the outline, for a region read again.
void clear_outline(inplace_outline* outline);

// Readies `table` for the object numbers of the model's items.
void plan_outline_table(const outline_model& model, number_table* table);

// Fills first_child and next_sibling of every item from its record's first
// and next. When several objects carry one number, the latest is the target.
void link_outline_tree(inplace_outline* outline);
