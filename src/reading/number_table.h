// A value by object number, not negative (an index, an offset). Writers
// number an outline's objects densely, so a table by number serves; numbers
// spread far apart fall back to a hash map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct number_table {
    bool dense = false;
    int64_t lowest = 0;
    // By number - lowest: the value + 1 in 32 bits, 0 where none was set,
    // none_fits where it is too wide and stands in `spread`.
    std::vector<uint32_t> table;
    std::unordered_map<int64_t, int64_t> spread;
};

// Chooses the table when `count` objects numbered from `lowest` to `highest`
// fill enough of it; without this call every number goes to the hash map.
void plan_number_table(number_table* table, int64_t lowest, int64_t highest, size_t count);

// Records the value of `number`; a later call for one number wins.
void set_table_value(number_table* table, int64_t number, int64_t value);

// The value recorded for `number`; false when there is none.
bool find_table_value(const number_table& table, int64_t number, int64_t* value);
