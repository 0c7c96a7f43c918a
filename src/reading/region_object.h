// One object of the outline region, read from its header to its endobj:
// its item, its record and the keys no rule captures, before it joins the
// outline. What is read depends on the bytes from the header on and on
// whether the object is the root, nothing else: the region's reader and
// the readers ahead of it (region_read_ahead) read an object alike.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/message_log.h"
#include "reading/byte_span.h"
#include "reading/object_header.h"
#include "reading/outline_model.h"
#include "reading/outline_record.h"

struct region_object {
    item_values item;
    // record.other_begin and other_end: its keys' indices in the reader's `keys`.
    outline_record record;
    bool endobj = false;  // its body ends at its endobj, not at the next object's header
};

// What reading objects one after another keeps from one to the next.
struct region_object_reader {
    std::string_view text;
    message_log* log = nullptr;           // the warnings of each object, as it is read
    std::vector<byte_span> keys;          // the keys no rule captured, object after object
    std::vector<std::string_view> names;  // scratch: the keys of one dictionary
};

// Reads the object whose header is `header`, the header's tokens ending at
// `after`; `root` when it is the outline root. Its keys no rule captured are
// appended to reader->keys. False, after the refusal, when it has no end
// before the region's.
bool read_region_object(region_object_reader* reader, const object_header& header, int64_t after,
                        bool root, region_object* object);
