// One outline item's dictionary read by the lean path: its links, its
// /Count and /Title, and its other keys' text. Reading touches nothing but
// what it is given, so that items can be read ahead on other threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lean/lean_file.h"
#include "lean/lean_values.h"
#include "reading/outline_model.h"

// The digest of an item's other keys as the lean path writes them.
uint64_t keys_digest(std::string_view pairs);

// A link N G R; number -1 when the value names nothing an entry could list.
struct lean_ref {
    int64_t number = -1;
    int64_t generation = 0;
};

// The link at `pos` of `text`.
lean_ref lean_ref_at(std::string_view text, int64_t pos);

// What an item's dictionary says, its other keys aside.
struct parsed_item {
    lean_ref first, next;
    lean_ref title_ref;  // a /Title given by reference, to read through
    int64_t count = 0;
    title_form title = title_form::none;
    bool has_count = false;     // an integer /Count stands
    bool title_direct = false;  // /Title is a string in the item itself
    uint64_t keys_digest = 0;   // of the pairs' text: what is written again must hash alike
    uint32_t keys_length = 0;   // of the pairs in the keys' text
    uint16_t title_length = 0;  // of the /Title text after them, when no string
};

// Reused between items.
struct item_scratch {
    std::vector<dict_pair> pairs;
    std::vector<value_ref> references;
};

// Reads the item's dictionary `object`, object `number` `generation` of
// `file`: its values into `*item`, its other keys (then a /Title's text
// when no string) onto `*keys`, its /Title's bytes into `*title`, and,
// with `references`, every reference its values hold into the scratch's.
// The root's /Title is one of its other keys. False when it does not read.
bool parse_item(const lean_file& file, const lean_object& object, int64_t number,
                int64_t generation, bool root, bool references, item_scratch* scratch,
                parsed_item* item, std::string* keys, std::string* title);

// A string token's bytes, decrypted where the object is plain in an
// encrypted file (with the key string_key gives). False when it does not read.
bool string_bytes(const lean_file& file, const pdf_token& token, std::string_view text, bool plain,
                  const std::string& key, std::string* out);
std::string string_key(const lean_file& file, int64_t number, int64_t generation);
