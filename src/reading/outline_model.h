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
enum class title_form { none, literal, hex, bytes, other };

struct outline_item {
    int64_t object_number = 0;
    int64_t generation = 0;
    int32_t first_child = -1;   // index of the item's /First, -1 when absent or not found
    int32_t next_sibling = -1;  // index of the item's /Next, likewise
    int64_t count = 0;          // /Count as written: 0 when absent, negative when closed
    title_form title = title_form::none;
    byte_span title_raw;  // in the image (literal, hex) or in title_store (bytes)
};

struct outline_model {
    std::vector<outline_item> items;  // items[0] is the outline root
    std::string title_store;
};

// The bytes the item's title stands for: escapes resolved, hex decoded.
// Empty for none and other. `image` is the file the model was read from.
std::string title_bytes(const outline_model& model, std::string_view image,
                        const outline_item& item);
