// Section numbers for the outline: 1, 1.2, 1.2.3, and after the top-level
// number `last_decimal` the annex letters A, A.1, B ... up to Y.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/message_log.h"
#include "reading/outline_model.h"
#include "reading/run_status.h"

// The last decimal top-level number when no annexes are asked for: past
// any real outline's top level, so letters never begin.
inline constexpr int32_t no_annexes_last_decimal = 9999;

// How the numbers are chosen; the dialogue's answers.
struct numbering_rules {
    int32_t skip_count = 0;  // leading bookmarks, in tree order, left unnumbered
    int32_t last_decimal = no_annexes_last_decimal;  // the top-level bookmark after this one is "A"
    bool close_all = false;                          // every bookmark is written closed
};

struct numbering {
    // By item index: the number to write in front of the title, empty when
    // the title stays as it is.
    std::vector<std::string> number;
    // By item index: true for the items the tree reaches from the root.
    std::vector<bool> reached;
    bool close_all = false;  // as the rules said
};

// The /Count a writer gives `item`: its count as read, negated when every
// bookmark is to be closed and it was open.
inline int64_t written_count(const numbering& numbers, const outline_item& item) {
    return numbers.close_all && item.count > 0 ? -item.count : item.count;
}

// Numbers the tree that starts at the root's first child, in depth-first
// order; the first `skip_count` bookmarks keep their titles. An item reached
// twice (a cycle, a shared child) is numbered once. Returns no_first_item,
// after its message, when the root has no first child.
run_status number_outline(const outline_model& model, const numbering_rules& rules,
                          numbering* result, message_log* log);
