// The lean path's update: the items whose title or count changes, written
// from the lean reader's description of the file (its sections, trailer,
// encryption and each item's keys as the file wrote them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appending/planned_changes.h"
#include "appending/section_check.h"
#include "base/message_log.h"
#include "base/run_status.h"
#include "lean/lean_outline.h"
#include "numbering/numbering.h"

struct lean_update {
    std::string appended;
    int64_t numbered = 0;
    int64_t rewritten = 0;
    std::vector<item_change> changes;  // by item index
    section_expectation section;
    std::vector<int64_t> new_numbers;  // the object streams and the section the update adds
    size_t stream_objects = 0;         // items a new object stream holds, the last fewer
};

// The items whose title or count changes, by object number (each number
// once): the order in which both the writer and the read-back meet them.
std::vector<size_t> rewritten_by_number(const outline_model& model,
                                        const std::vector<item_change>& changes);

// Writes the update: in a file whose last section is a cross-reference
// stream (and whose version allows one), the rewritten items of generation
// 0 go into new object streams and the section is a stream; otherwise
// every item is a plain object and the section a table. Its /Prev is the
// last section. Ok, or declined (false) when something cannot be written as
// the lean path writes it.
bool write_lean_update(const lean_file& file, const lean_outline& outline, const numbering& numbers,
                       lean_update* update, message_log* messages);
