#include "reading/outline_record.h"

#include <unordered_map>

outline_record* add_outline_object(inplace_outline* outline, int64_t number, int64_t generation) {
    outline_item& item = outline->model.items.emplace_back();
    item.object_number = number;
    item.generation = generation;
    outline_record& record = outline->records.emplace_back();
    record.other_begin = static_cast<int64_t>(outline->other_keys.size());
    record.other_end = record.other_begin;
    return &record;
}

void link_outline_tree(inplace_outline* outline) {
    std::vector<outline_item>& items = outline->model.items;
    std::unordered_map<int64_t, int32_t> latest;
    latest.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        latest[items[i].object_number] = static_cast<int32_t>(i);
    auto find = [&](const object_ref& ref) {
        if (ref.number == 0) return -1;
        auto it = latest.find(ref.number);
        return it == latest.end() ? -1 : it->second;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].first_child = find(outline->records[i].first);
        items[i].next_sibling = find(outline->records[i].next);
    }
}
