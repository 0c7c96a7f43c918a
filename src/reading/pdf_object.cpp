/*
 * Builds the outline's records, resolves the object numbers they refer to into list indices, and
 * copies the result into the model. Linking has to come after the last record is added and before
 * the model is filled, because the fill copies first_child and next_sibling as they stand.
 */
#include "reading/pdf_object.h"

#include <unordered_map>

pdf_object* create_record(outline_list* list, int64_t number, int64_t generation) {
    // Growing a deque at its end moves no element, so pointers returned earlier stay valid.
    pdf_object& record = list->records.emplace_back();
    record.object_number = number;
    record.generation = generation;
    // An empty range at the current end of other_keys: only keys appended from here on can fall
    // into it.
    record.other_begin = static_cast<int64_t>(list->other_keys.size());
    record.other_end = record.other_begin;
    return &record;
}

void link_outline_tree(outline_list* list) {
    std::unordered_map<int64_t, int32_t> latest;
    latest.reserve(list->records.size());
    // Later indices overwrite earlier ones: object 7 at indices 2 and 5 ends up as 5.
    for (size_t i = 0; i < list->records.size(); ++i)
        latest[list->records[i].object_number] = static_cast<int32_t>(i);
    auto find = [&](const object_ref& ref) {
        if (ref.number == 0) return -1;
        auto it = latest.find(ref.number);
        return it == latest.end() ? -1 : it->second;
    };
    // A second pass, since a reference may name a record further down the list.
    for (pdf_object& record : list->records) {
        record.first_child = find(record.first);
        record.next_sibling = find(record.next);
    }
}

static title_form form_of(title_kind kind) {
    switch (kind) {
        case title_kind::none: return title_form::none;
        case title_kind::literal: return title_form::literal;
        case title_kind::hex: return title_form::hex;
        case title_kind::other: return title_form::other;
    }
    return title_form::other;
}

void fill_outline_model(const outline_list& list, outline_model* model) {
    model->items.resize(list.records.size());
    for (size_t i = 0; i < list.records.size(); ++i) {
        const pdf_object& record = list.records[i];
        outline_item& item = model->items[i];
        item.object_number = record.object_number;
        item.generation = record.generation;
        item.first_child = record.first_child;
        item.next_sibling = record.next_sibling;
        item.count = record.count;
        item.title = form_of(record.title);
        item.title_raw = record.title_raw;
    }
}
