// Where each object of the new section begins, by object number. Writers
// number an outline's objects densely, so a table by number serves; numbers
// spread far apart fall back to a hash map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct object_offsets {
    bool dense = false;
    int64_t lowest = 0;
    std::vector<int64_t> table;  // by number - lowest; -1 where none was set
    std::unordered_map<int64_t, int64_t> spread;
};

// Chooses the table when `count` objects numbered from `lowest` to `highest`
// fill enough of it; without this call every number goes to the hash map.
void plan_object_offsets(object_offsets* offsets, int64_t lowest, int64_t highest, size_t count);

// Records the offset of `number`; a later call for one number wins.
void set_object_offset(object_offsets* offsets, int64_t number, int64_t offset);

// The offset recorded for `number`; false when there is none.
bool find_object_offset(const object_offsets& offsets, int64_t number, int64_t* offset);
