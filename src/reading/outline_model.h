// The outline as read from a file, whichever reader read it: the tree the
// numbering works on and that both writers take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/byte_span.h"

// How a title is held. `literal` and `hex` are string bodies as the file
// writes them, between their delimiters, in the image; `bytes` are the
// string's bytes as they stand (decrypted, unescaped), in the model's own
// `title_store`; `other` is a /Title that is not a string.
enum class title_form : uint8_t { none, literal, hex, bytes, other };

// An item's values at their full width, as readers give them.
struct item_values {
    int64_t object_number = 0;
    int64_t generation = 0;
    int64_t count = 0;  // /Count as written: 0 when absent, negative when closed
    title_form title = title_form::none;
    byte_span title_raw;  // in the image (literal, hex) or in title_store (bytes)
};

// An item as the model holds it: a million of them must stay small, so the
// values are kept in 32 bits (the generation in 16) where they fit. An item
// with any value wider keeps them all in outline_model::wide, `number` then
// being its index there. Read them with the functions below.
struct outline_item {
    int32_t first_child = -1;   // index of the item's /First, -1 when absent or not found
    int32_t next_sibling = -1;  // index of the item's /Next, likewise
    uint32_t number = 0;
    int32_t count = 0;
    uint32_t title_start = 0;
    uint32_t title_length = 0;
    uint16_t generation = 0;
    title_form title = title_form::none;
    bool wide = false;
};
// 28 bytes, against 48 for item_values alone: a million items take 28 MB.
// Nothing is cut: add_item keeps an item with any value that does not fit
// whole in `wide`.
static_assert(sizeof(outline_item) == 28, "the model holds one item a bookmark");

struct outline_model {
    std::vector<outline_item> items;  // items[0] is the outline root
    std::vector<item_values> wide;    // the values of the items too wide to pack
    std::string title_store;
};

// Appends an item holding `values`; returns its index.
size_t add_item(outline_model* model, const item_values& values);

// Gives item `index` these values; its links stay.
void set_item_values(outline_model* model, size_t index, const item_values& values);

// The values of `item`, an item of `model`.
item_values values_of(const outline_model& model, const outline_item& item);

// One item as a walk of the tree from the root's first child meets it.
struct tree_place {
    int32_t index = 0;    // the item's
    int32_t depth = 1;    // 1 for a top-level item
    int32_t parent = -1;  // the parent's place in the order, -1 at the top
};

// The items the tree reaches, in tree order, each once: a loop in the links
// ends where it meets an item already reached or the root. The numbering,
// the counts, the listing and the printed targets all follow this walk.
std::vector<tree_place> tree_order(const outline_model& model);

inline int64_t item_number(const outline_model& model, const outline_item& item) {
    return item.wide ? model.wide[item.number].object_number : item.number;
}

inline int64_t item_generation(const outline_model& model, const outline_item& item) {
    return item.wide ? model.wide[item.number].generation : item.generation;
}

inline int64_t item_count(const outline_model& model, const outline_item& item) {
    return item.wide ? model.wide[item.number].count : item.count;
}

inline byte_span item_title_raw(const outline_model& model, const outline_item& item) {
    if (item.wide) return model.wide[item.number].title_raw;
    return {item.title_start, static_cast<int64_t>(item.title_start) + item.title_length};
}

// The bytes the item's title stands for: escapes resolved, hex decoded.
// Empty for none and other. `image` is the file the model was read from.
std::string title_bytes(const outline_model& model, std::string_view image,
                        const outline_item& item);
