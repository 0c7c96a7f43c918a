// What the update changes in each outline item, planned from the model and
// the numbering alone, the same for both update writers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/message_log.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

// What changes in one item. The new title is made only as the item is
// written, so a million of them are never held at once.
struct item_change {
    bool title = false;
    bool count = false;
    int64_t new_count = 0;
};

// Plans what changes in each item (by index, into `changes`): the titles
// numbered (those that are no string are left, with a warning) and the
// counts the numbering's rule changes. Returns the titles numbered.
int64_t plan_changes(const outline_model& model, const numbering& numbers,
                     std::vector<item_change>* changes, message_log* messages);
