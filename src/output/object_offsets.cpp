/*
 * Keeps offsets in a vector indexed by object number when the planned range is compact, else in a
 * hash map. Planning picks the store and empties both, so it must precede setting and finding.
 */
#include "output/object_offsets.h"

// The slot of `number`, which is not below the lowest.
static size_t slot_of(const object_offsets& offsets, int64_t number) {
    return static_cast<size_t>(static_cast<uint64_t>(number) -
                               static_cast<uint64_t>(offsets.lowest));
}

void plan_object_offsets(object_offsets* offsets, int64_t lowest, int64_t highest, size_t count) {
    // Up to two slots an object, and a little room for small outlines.
    uint64_t limit = 2 * static_cast<uint64_t>(count) + 1024;
    // With count 10 the limit is 1044: 5 to 1048 differ by 1043 and get a table, 5 to 1049 do not.
    offsets->dense =
        highest >= lowest && static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest) < limit;
    offsets->spread.clear();
    offsets->table.clear();
    if (!offsets->dense) {
        offsets->spread.reserve(count);
        return;
    }
    offsets->lowest = lowest;
    offsets->table.assign(slot_of(*offsets, highest) + 1, -1);
}

void set_object_offset(object_offsets* offsets, int64_t number, int64_t offset) {
    if (offsets->dense) {
        // The number must lie within the planned range, as the slot is not checked here.
        offsets->table[slot_of(*offsets, number)] = offset;
    } else {
        offsets->spread[number] = offset;
    }
}

bool find_object_offset(const object_offsets& offsets, int64_t number, int64_t* offset) {
    if (!offsets.dense) {
        auto found = offsets.spread.find(number);
        if (found == offsets.spread.end()) return false;
        *offset = found->second;
        return true;
    }
    // The lower bound is tested first, since a smaller number would wrap round in slot_of.
    if (number < offsets.lowest || slot_of(offsets, number) >= offsets.table.size()) return false;
    int64_t value = offsets.table[slot_of(offsets, number)];
    if (value < 0) return false;
    *offset = value;
    return true;
}
