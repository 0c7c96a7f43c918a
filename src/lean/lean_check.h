// The lean path's output read back before it is renamed: the tool's own
// check of the appended section, then the lean reader over the input and
// the update together, finding the same tree with every title numbered as
// planned and every other key's bytes as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lean/lean_writer.h"

// What each rewritten item must read back as, besides its title and count:
// a digest of its other keys' bytes (and of its /Title's text when that is
// no string), so that the arena can go before the output is read back.
struct lean_expectation {
    std::vector<uint64_t> digest;  // by item index; 0 for an item not rewritten
    std::vector<bool> titled;      // its /Title is written as a string
    std::vector<bool> counted;     // it has a /Count
};

lean_expectation expect_items(const lean_outline& outline, const std::vector<item_change>& changes);

// "" when the output reads back as planned; otherwise what failed. The
// appended section must list only what the update wrote, so that every
// other object is where the input has it; the input's entries are taken
// for the input's sections rather than read again.
std::string check_lean_update(lean_file* input, const outline_model& model,
                              const lean_expectation& expected, const numbering& numbers,
                              const lean_update& update);
