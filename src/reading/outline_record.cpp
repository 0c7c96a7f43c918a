/*
 * Keeps the outline's objects in file order, each as a 32-byte packed record or, when one value
 * does not fit, whole in a side vector, and rebuilds full records from either form. A packed
 * record has no start position of its own: its start is the end of the record before it plus a
 * small gap. So region_start must be set before the first add, and objects must be added in file
 * order. Adding appends one model item and one record together, which is what lets one index serve
 * both. Linking comes last, since it turns object numbers into indices of items that must all be
 * there.
 */
#include "reading/outline_record.h"

#include <algorithm>
#include <limits>

// packed_record::bits: its flags, and in the high five the white space
// between the object before it and its header.
namespace {
// With a gap of 2, a dictionary body and nothing after endobj, the byte is 2 << 3 | 1 | 2 = 19.
enum : uint8_t { dictionary_bit = 1, endobj_line_bit = 2, wide_bit = 4, gap_shift = 3 };
constexpr int64_t most_gap = 31;
static_assert((most_gap << gap_shift | 7) <= 0xFF, "the gap and the three flags share the byte");
}  // namespace

// The sign is tested first, because a negative value cast to unsigned would become a huge one.
// fits<uint8_t> takes 255 and refuses 256.
template <typename narrow>
static bool fits(int64_t value) {
    return value >= 0 && static_cast<uint64_t>(value) <= std::numeric_limits<narrow>::max();
}

// In the order of packed_record::refs. record_names and link_outline_tree count on 0 being first
// and 1 being next, and read_record lists the fields in this same order.
static object_ref outline_record::*const ref_fields[5] = {
    &outline_record::first, &outline_record::next, &outline_record::last, &outline_record::parent,
    &outline_record::prev};

int64_t record_end(const inplace_outline& outline, size_t i) {
    const packed_record& packed = outline.records[i];
    // The bit must be tested before `end` is used: in a wide record it is an index, not a
    // position.
    if (packed.bits & wide_bit) return outline.wide_records[packed.end].object.end;
    return outline.region_start + packed.end;
}

int64_t record_gap(const inplace_outline& outline, size_t i) {
    const packed_record& packed = outline.records[i];
    if (!(packed.bits & wide_bit)) return packed.bits >> gap_shift;
    // A wide record's gap is worked out from positions, as it may be over 31 or even negative.
    int64_t before = i == 0 ? outline.region_start : record_end(outline, i - 1);
    return outline.wide_records[packed.end].object.start - before;
}

// Packs `record` into `packed`; false when a value does not fit.
static bool pack(const inplace_outline& outline, const outline_record& record, span_run keys,
                 packed_record* packed) {
    // An absent reference is 0 0 and packs as 0. One reference with a generation, such as 12 1 R,
    // makes the whole record wide.
    for (size_t r = 0; r < 5; ++r) {
        const object_ref& ref = record.*ref_fields[r];
        if (ref.generation != 0 || !fits<uint32_t>(ref.number)) return false;
        packed->refs[r] = static_cast<uint32_t>(ref.number);
    }
    // The record being packed is not appended yet, so the last one stored is the one before it.
    int64_t before = outline.records.empty() ? outline.region_start
                                             : record_end(outline, outline.records.size() - 1);
    // With the region at 1000, the previous end at 1200 and the object at [1202, 1300), the gap is
    // 2 and the stored end 300. Only the distance from the region's start has to fit in 32 bits,
    // not the position in the file.
    int64_t gap = record.object.start - before;
    int64_t end = record.object.end - outline.region_start;
    if (gap < 0 || gap > most_gap || !fits<uint32_t>(end)) return false;
    packed->end = static_cast<uint32_t>(end);
    if (record.dest.end > record.dest.start) {
        int64_t offset = record.dest.start - record.object.start;
        int64_t length = record.dest.end - record.dest.start;
        if (!fits<uint16_t>(offset) || !fits<uint8_t>(length)) return false;
        packed->dest_offset = static_cast<uint16_t>(offset);
        packed->dest_length = static_cast<uint8_t>(length);
    }
    // Keys are only checked here; add_outline_object stores them after success, so a refused
    // record leaves nothing in other_keys.
    for (const byte_span& key : keys) {
        if (!fits<uint16_t>(key.start - record.object.start) ||
            !fits<uint16_t>(key.end - key.start))
            return false;
    }
    // The total after this record's keys must fit too, since it becomes the next record's
    // other_begin.
    if (!fits<uint32_t>(static_cast<int64_t>(outline.other_keys.size() + keys.size())))
        return false;
    packed->bits =
        static_cast<uint8_t>((record.dictionary ? dictionary_bit : 0) |
                             (record.endobj_ends_line ? endobj_line_bit : 0) | gap << gap_shift);
    return true;
}

void add_outline_object(inplace_outline* outline, const item_values& item,
                        const outline_record& record, span_run keys) {
    add_item(&outline->model, item);
    packed_record packed;
    bool packs = pack(*outline, record, keys, &packed);
    // Whatever did not pack, a later record's keys begin where this one's would.
    packed.other_begin = static_cast<uint32_t>(outline->other_keys.size());
    if (packs) {
        for (const byte_span& key : keys) {
            outline->other_keys.push_back({static_cast<uint16_t>(key.start - record.object.start),
                                           static_cast<uint16_t>(key.end - key.start)});
        }
    } else {
        // A failed pack may have filled some fields already, so start again from zeros.
        packed = packed_record{};
        packed.other_begin = static_cast<uint32_t>(outline->other_keys.size());
        // Taken before the append, the size is the index the new wide record will get.
        packed.end = static_cast<uint32_t>(outline->wide_records.size());
        packed.bits = wide_bit;
        outline_record& wide = outline->wide_records.emplace_back(record);
        wide.wide = true;
        // Replaces whatever key indices the caller's record held. Wide keys stay as positions in
        // the image, not as offsets from the object.
        wide.other_begin = static_cast<int64_t>(outline->wide_keys.size());
        outline->wide_keys.insert(outline->wide_keys.end(), keys.begin(), keys.end());
        wide.other_end = static_cast<int64_t>(outline->wide_keys.size());
    }
    outline->records.push_back(packed);
}

// Asking for number 0 matches a record whose /First or /Next is absent. Generations are not
// compared.
bool record_names(const inplace_outline& outline, size_t i, int64_t number) {
    const packed_record& packed = outline.records[i];
    if (packed.bits & wide_bit) {
        const outline_record& record = outline.wide_records[packed.end];
        return record.first.number == number || record.next.number == number;
    }
    return packed.refs[0] == number || packed.refs[1] == number;
}

bool record_is_dictionary(const inplace_outline& outline, size_t i) {
    const packed_record& packed = outline.records[i];
    if (packed.bits & wide_bit) return outline.wide_records[packed.end].dictionary;
    return (packed.bits & dictionary_bit) != 0;
}

// The scratch record still holds the previous record's values, so every field must be set on both
// paths.
void read_record(const inplace_outline& outline, size_t i, outline_record* record) {
    const packed_record& packed = outline.records[i];
    int64_t before = i == 0 ? outline.region_start : record_end(outline, i - 1);
    if (packed.bits & wide_bit) {
        *record = outline.wide_records[packed.end];
        record->gap_start = before;
        return;
    }
    // Field by field, into the caller's record: neither zeroed first by a
    // block store nor copied again, a million times a pass.
    object_ref* refs[5] = {&record->first, &record->next, &record->last, &record->parent,
                           &record->prev};
    for (size_t r = 0; r < 5; ++r) *refs[r] = {packed.refs[r], 0};
    record->gap_start = before;
    // Undoes pack: 1200 + 2 gives the start 1202, and 1000 + 300 the end 1300.
    record->object = {before + (packed.bits >> gap_shift), outline.region_start + packed.end};
    int64_t dest = record->object.start + packed.dest_offset;
    record->dest =
        packed.dest_length > 0 ? byte_span{dest, dest + packed.dest_length} : byte_span{};
    record->dictionary = (packed.bits & dictionary_bit) != 0;
    record->endobj_ends_line = (packed.bits & endobj_line_bit) != 0;
    record->other_begin = packed.other_begin;
    // Keys end where the next record's begin, which is why wide records carry other_begin as well.
    // Records with 2, 0 and 3 keys begin at 0, 2 and 2, and end at 2, 2 and 5.
    record->other_end = i + 1 < outline.records.size()
                            ? outline.records[i + 1].other_begin
                            : static_cast<int64_t>(outline.other_keys.size());
    record->wide = false;
}

outline_record record_at(const inplace_outline& outline, size_t i) {
    outline_record record;
    read_record(outline, i, &record);
    return record;
}

// `k` indexes a different vector for each form, so `record` must come from this outline with its
// `wide` flag and object start unchanged.
byte_span other_key(const inplace_outline& outline, const outline_record& record, int64_t k) {
    if (record.wide) return outline.wide_keys[static_cast<size_t>(k)];
    const packed_span& key = outline.other_keys[static_cast<size_t>(k)];
    int64_t start = record.object.start + key.offset;
    return {start, start + key.length};
}

// region_start and the model's title_store are left as they are.
void clear_outline(inplace_outline* outline) {
    outline->model.items.clear();
    outline->model.wide.clear();
    outline->records.clear();
    outline->other_keys.clear();
    outline->wide_records.clear();
    outline->wide_keys.clear();
}

void plan_outline_table(const outline_model& model, number_table* table) {
    // An empty model has no first number to start the range from; the table is then left
    // untouched.
    if (model.items.empty()) return;
    int64_t lowest = item_number(model, model.items[0]);
    int64_t highest = lowest;
    for (const outline_item& item : model.items) {
        lowest = std::min(lowest, item_number(model, item));
        highest = std::max(highest, item_number(model, item));
    }
    plan_number_table(table, lowest, highest, model.items.size());
}

void link_outline_tree(inplace_outline* outline) {
    outline_model& model = outline->model;
    number_table latest;
    plan_outline_table(model, &latest);
    // The table is filled before any link is looked up, as a link may name an object further on.
    // Going upwards lets the later of two equal numbers win: with number 7 at items 2 and 5, links
    // to 7 lead to 5.
    for (size_t i = 0; i < model.items.size(); ++i)
        set_table_value(&latest, item_number(model, model.items[i]), static_cast<int64_t>(i));
    auto find = [&](const object_ref& ref) {
        int64_t index = -1;
        // 0 means absent, so it is never looked up, even if an item carries that number. Only the
        // number decides the target, not the generation.
        if (ref.number == 0 || !find_table_value(latest, ref.number, &index)) return -1;
        return static_cast<int32_t>(index);
    };
    for (size_t i = 0; i < model.items.size(); ++i) {
        // The links alone, not the whole record.
        const packed_record& packed = outline->records[i];
        bool wide = (packed.bits & wide_bit) != 0;
        const outline_record* record = wide ? &outline->wide_records[packed.end] : nullptr;
        // Links are not checked for loops here, and may lead back to the root; tree_order is what
        // ends such walks.
        model.items[i].first_child = find(wide ? record->first : object_ref{packed.refs[0], 0});
        model.items[i].next_sibling = find(wide ? record->next : object_ref{packed.refs[1], 0});
    }
}
