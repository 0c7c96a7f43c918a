#include "reading/outline_record.h"

#include <algorithm>

outline_record* add_outline_object(inplace_outline* outline, int64_t number, int64_t generation) {
    outline_item& item = outline->model.items.emplace_back();
    item.object_number = number;
    item.generation = generation;
    outline_record& record = outline->records.emplace_back();
    record.other_begin = static_cast<int64_t>(outline->other_keys.size());
    record.other_end = record.other_begin;
    return &record;
}

void plan_outline_table(const outline_model& model, number_table* table) {
    if (model.items.empty()) return;
    int64_t lowest = model.items[0].object_number;
    int64_t highest = lowest;
    for (const outline_item& item : model.items) {
        lowest = std::min(lowest, item.object_number);
        highest = std::max(highest, item.object_number);
    }
    plan_number_table(table, lowest, highest, model.items.size());
}

void link_outline_tree(inplace_outline* outline) {
    std::vector<outline_item>& items = outline->model.items;
    number_table latest;
    plan_outline_table(outline->model, &latest);
    for (size_t i = 0; i < items.size(); ++i)
        set_table_value(&latest, items[i].object_number, static_cast<int64_t>(i));
    auto find = [&](const object_ref& ref) {
        int64_t index = -1;
        if (ref.number == 0 || !find_table_value(latest, ref.number, &index)) return -1;
        return static_cast<int32_t>(index);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].first_child = find(outline->records[i].first);
        items[i].next_sibling = find(outline->records[i].next);
    }
}
