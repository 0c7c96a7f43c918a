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

// One object of the outline region, in file order. The references are kept
// as written, so that a rewritten object names what it named before.
struct outline_record {
    object_ref first;
    object_ref next;
    object_ref last;
    object_ref parent;
    object_ref prev;
    byte_span dest;                // the /Dest value as written; empty when absent
    byte_span object;              // from the header to the end of the endobj line
    bool dictionary = false;       // its body was read as a dictionary, key by key
    bool endobj_ends_line = true;  // nothing but white space follows endobj on its line
    // Keys no rule captured, each from its name to the end of its value,
    // as indices [other_begin, other_end) into inplace_outline::other_keys.
    int64_t other_begin = 0;
    int64_t other_end = 0;
};

struct inplace_outline {
    outline_model model;  // item i is the object of record i; item 0 the root
    // A deque: a million records grow without being copied again and again.
    std::deque<outline_record> records;
    std::vector<byte_span> other_keys;
};

// Appends the item and the record of object `number`; returns the record.
outline_record* add_outline_object(inplace_outline* outline, int64_t number, int64_t generation);

// Readies `table` for the object numbers of the model's items.
void plan_outline_table(const outline_model& model, number_table* table);

// Fills first_child and next_sibling of every item from its record's first
// and next. When several objects carry one number, the latest is the target.
void link_outline_tree(inplace_outline* outline);
