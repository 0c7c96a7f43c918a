#include "reading/number_table.h"

// The table's mark of a value held in the hash map.
static constexpr uint32_t none_fits = UINT32_MAX;

// The slot of `number`, which is not below the lowest.
static size_t slot_of(const number_table& table, int64_t number) {
    return static_cast<size_t>(static_cast<uint64_t>(number) - static_cast<uint64_t>(table.lowest));
}

void plan_number_table(number_table* table, int64_t lowest, int64_t highest, size_t count) {
    // Up to two slots an object, and a little room for small outlines.
    uint64_t limit = 2 * static_cast<uint64_t>(count) + 1024;
    table->dense =
        highest >= lowest && static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest) < limit;
    table->spread.clear();
    table->table.clear();
    if (!table->dense) {
        table->spread.reserve(count);
        return;
    }
    table->lowest = lowest;
    table->table.assign(slot_of(*table, highest) + 1, 0);
}

void set_table_value(number_table* table, int64_t number, int64_t value) {
    if (!table->dense) {
        table->spread[number] = value;
        return;
    }
    uint32_t& slot = table->table[slot_of(*table, number)];
    if (value < 0) {
        slot = 0;  // not a value the table holds
        return;
    }
    if (value < static_cast<int64_t>(none_fits) - 1) {
        slot = static_cast<uint32_t>(value + 1);
        return;
    }
    slot = none_fits;
    table->spread[number] = value;
}

bool find_table_value(const number_table& table, int64_t number, int64_t* value) {
    if (table.dense) {
        if (number < table.lowest || slot_of(table, number) >= table.table.size()) return false;
        uint32_t slot = table.table[slot_of(table, number)];
        if (slot == 0) return false;
        if (slot != none_fits) {
            *value = static_cast<int64_t>(slot) - 1;
            return true;
        }
    }
    auto found = table.spread.find(number);
    if (found == table.spread.end()) return false;
    *value = found->second;
    return true;
}
