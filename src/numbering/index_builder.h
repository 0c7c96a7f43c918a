// Section numbers for the outline: 1, 1.2, 1.2.3, and after the top-level
// number `last_decimal` the annex letters A, A.1, B ... up to Y.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/message_log.h"
#include "reading/pdf_object.h"
#include "reading/run_status.h"

struct numbering {
    // By record index: the number to write in front of the title, empty when
    // the title stays as it is.
    std::vector<std::string> number;
    // By record index: true for the records the tree reaches from the root.
    std::vector<bool> reached;
};

// Numbers the tree that starts at the root's first child, in depth-first
// order; the first `skip_count` bookmarks keep their titles. A record reached
// twice (a cycle, a shared child) is numbered once. Returns no_first_item,
// after its message, when the root has no first child.
run_status index_builder(const outline_list& list, int32_t skip_count, int32_t last_decimal,
                         numbering* result, message_log* log);
