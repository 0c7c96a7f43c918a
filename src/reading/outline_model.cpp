/*
 * Stores outline items as narrow records, moves those whose values don't fit to a list of full
 * 64-bit values, and reads both back alike. Adding an item appends a record and fills it through
 * the same setter that later changes use. Titles are decoded only on request, and the tree is
 * walked by the index links between items.
 */
#include "reading/outline_model.h"

#include <limits>

#include "reading/pdf_string.h"

template <typename narrow>
static bool fits(int64_t value) {
    return value >= std::numeric_limits<narrow>::min() &&
           value <= std::numeric_limits<narrow>::max();
}

// All five values must fit, or the whole item goes wide: generation 65535 packs, 65536 does not,
// nor does a negative object number or title start.
static bool packs(const item_values& v) {
    return fits<uint32_t>(v.object_number) && fits<uint16_t>(v.generation) &&
           fits<int32_t>(v.count) && fits<uint32_t>(v.title_raw.start) &&
           fits<uint32_t>(v.title_raw.end - v.title_raw.start);
}

size_t add_item(outline_model* model, const item_values& values) {
    model->items.emplace_back();
    set_item_values(model, model->items.size() - 1, values);
    return model->items.size() - 1;
}

void set_item_values(outline_model* model, size_t index, const item_values& values) {
    outline_item& item = model->items[index];
    item.title = values.title;
    // For a wide item, number is an index into the wide list, not an object number, so this test
    // comes before any use of it.
    if (item.wide) {
        model->wide[item.number] = values;
        return;
    }
    // An item goes wide once, and stays so.
    if (!packs(values)) {
        item.wide = true;
        item.number = static_cast<uint32_t>(model->wide.size());
        model->wide.push_back(values);
        return;
    }
    item.number = static_cast<uint32_t>(values.object_number);
    item.generation = static_cast<uint16_t>(values.generation);
    item.count = static_cast<int32_t>(values.count);
    item.title_start = static_cast<uint32_t>(values.title_raw.start);
    item.title_length = static_cast<uint32_t>(values.title_raw.end - values.title_raw.start);
}

item_values values_of(const outline_model& model, const outline_item& item) {
    if (item.wide) return model.wide[item.number];
    return {item.number, item.generation, item.count, item.title, item_title_raw(model, item)};
}

std::string title_bytes(const outline_model& model, std::string_view image,
                        const outline_item& item) {
    // Only the bytes form has its span in title_store; the other forms' spans are places in the
    // image.
    std::string_view raw = span_text(item.title == title_form::bytes ? model.title_store : image,
                                     item_title_raw(model, item));
    switch (item.title) {
        case title_form::literal: return decode_string(string_form::literal, raw);
        case title_form::hex: return decode_string(string_form::hex, raw);
        case title_form::bytes: return std::string(raw);
        case title_form::none:
        case title_form::other: return std::string();
    }
    return std::string();
}

// Walks depth first, parents before children, with levels counted from 1. Needs items[0], the
// root. If item 1 has child 2 and sibling 3, the result is {1, 1, -1}, {2, 2, 0}, {3, 1, -1}.
std::vector<tree_place> tree_order(const outline_model& model) {
    std::vector<tree_place> order;
    std::vector<bool> seen(model.items.size(), false);
    seen[0] = true;  // the root is never an item, whatever links to it
    // The path from the top: each entry the next item at that level, and
    // its parent's place in the order.
    std::vector<std::pair<int32_t, int32_t>> path = {{model.items[0].first_child, -1}};
    while (!path.empty()) {
        auto [current, parent] = path.back();
        // A link back to an item already listed ends that sibling chain, so looping links cannot
        // keep the walk going.
        if (current < 0 || seen[static_cast<size_t>(current)]) {
            path.pop_back();
            continue;
        }
        seen[static_cast<size_t>(current)] = true;
        auto self = static_cast<int32_t>(order.size());
        order.push_back({current, static_cast<int32_t>(path.size()), parent});
        const outline_item& item = model.items[static_cast<size_t>(current)];
        // The sibling is stored before the child level is pushed, so the walk resumes there once
        // the children are done.
        path.back().first = item.next_sibling;
        path.emplace_back(item.first_child, self);
    }
    return order;
}
