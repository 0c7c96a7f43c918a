// The records of the outline region: the outline root and every object after
// it up to the end of the region, in file order.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "reading/byte_span.h"
#include "reading/outline_model.h"


// A reference N G R; number 0 means absent.
struct object_ref {
    int64_t number = 0;
    int64_t generation = 0;
};

// `other`: a /Title that is not a string, carried over among the other keys.
enum class title_kind { none, literal, hex, other };

struct pdf_object {
    int64_t object_number = 0;
    int64_t generation = 0;
    object_ref first;
    object_ref next;
    object_ref last;
    object_ref parent;
    object_ref prev;
    int64_t count = 0;        // 0 when absent; negative means closed
    int32_t next_sibling = -1;  // index in the list, resolved from `next`
    int32_t first_child = -1;   // index in the list, resolved from `first`
    title_kind title = title_kind::none;
    byte_span title_raw;      // the string's bytes between its delimiters
    byte_span dest;           // the /Dest value as written; empty when absent
    byte_span object;         // from the header to the end of the endobj line
    bool dictionary = false;  // its body was read as a dictionary, key by key
    bool endobj_ends_line = true;  // nothing but white space follows endobj on its line
    // Keys no rule captured, each from its name to the end of its value,
    // as indices [other_begin, other_end) into outline_list::other_keys.
    int64_t other_begin = 0;
    int64_t other_end = 0;
};

struct outline_list {
    // records[0] is the outline root. A deque: a million records grow
    // without being copied again and again.
    std::deque<pdf_object> records;
    std::vector<byte_span> other_keys;
};

// Appends a new record for object `number` and returns it.
pdf_object* create_record(outline_list* list, int64_t number, int64_t generation);

// Fills first_child and next_sibling of every record from first and next.
// When several records carry one number, the latest in the list is the target.
void link_outline_tree(outline_list* list);

// The linked records as the shared outline model, item i for record i.
void fill_outline_model(const outline_list& list, outline_model* model);
