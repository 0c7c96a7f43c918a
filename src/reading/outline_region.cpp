#include "reading/outline_region.h"

#include <algorithm>
#include <cinttypes>
#include <unordered_set>
#include <vector>

#include "reading/input_image.h"
#include "reading/object_header.h"
#include "reading/pdf_lexer.h"
#include "reading/region_object.h"

// The objects that /First and /Next name and the region has not read yet.
// Kept only once the region has gone on past the point where the numbers
// alone would close it, so that a file whose numbers rise pays nothing.
namespace {
struct unread_names {
    bool tracking = false;
    std::unordered_set<int64_t> read;
    std::unordered_set<int64_t> pending;
};
}  // namespace

static void note_read(unread_names* names, int64_t number, const outline_record& record) {
    names->read.insert(number);
    names->pending.erase(number);
    for (int64_t named : {record.first.number, record.next.number})
        if (named != 0 && names->read.count(named) == 0) names->pending.insert(named);
}

static bool named_by_any(const inplace_outline& outline, int64_t number) {
    for (size_t i = 0; i < outline.records.size(); ++i)
        if (record_names(outline, i, number)) return true;
    return false;
}

static bool read_already(const inplace_outline& outline, int64_t number) {
    for (const outline_item& item : outline.model.items)
        if (item_number(outline.model, item) == number) return true;
    return false;
}

// True when the object whose header follows `pos` is one the outline names
// and has not read: items stored after their root, with numbers below it.
static bool next_object_is_named(std::string_view text, int64_t pos, const inplace_outline& outline,
                                 unread_names* names) {
    object_header next;
    int64_t after = 0;
    if (!read_object_header(text, skip_white(text, pos), &next, &after)) return false;
    if (names->tracking) return names->pending.count(next.number) > 0;
    // The first time only: one pass over the records read so far.
    if (!named_by_any(outline, next.number) || read_already(outline, next.number)) return false;
    names->tracking = true;
    for (size_t i = 0; i < outline.records.size(); ++i)
        note_read(names, item_number(outline.model, outline.model.items[i]), record_at(outline, i));
    return true;
}

// The lowest object below the root's number that /First or /Next names and
// the region does not hold, or 0; `names` holds what was read. Items
// numbered below their root must all be stored after it, where the region
// reads them.
static int64_t unread_below_root(const inplace_outline& outline, const unread_names& names) {
    int64_t root = item_number(outline.model, outline.model.items[0]);
    int64_t lowest = 0;
    for (int64_t named : names.pending)
        if (named < root && (lowest == 0 || named < lowest)) lowest = named;
    return lowest;
}

// Returns ok, or refused after the message when the region read items
// numbered below the root but not all of them, or when the root's /First
// names an object below it that is not stored after it: the numbers' rule
// closed the region, and the tree would have lost its items.
static run_status check_region_whole(const inplace_outline& outline, const unread_names& names,
                                     int64_t start, message_log* log) {
    item_values root = values_of(outline.model, outline.model.items[0]);
    int64_t first = record_at(outline, 0).first.number;
    int64_t missing = names.tracking ? unread_below_root(outline, names) : 0;
    if (!names.tracking && first != 0 && first < root.object_number &&
        !read_already(outline, first))
        missing = first;
    if (missing == 0) return run_status::ok;
    log_refusal(
        log, printf_text("outline object %" PRId64 " is not stored after the outline root %" PRId64
                         " %" PRId64 " obj at offset %" PRId64 " with the other outline objects",
                         missing, root.object_number, root.generation, start));
    return run_status::refused;
}

// The object whose header is at `pos`, read ahead or read here; nullptr
// after the refusal when none reads there. `start` is the region's.
static const region_object* next_region_object(region_read_ahead* ahead, region_object_reader* own,
                                               int64_t start, int64_t pos, bool root,
                                               region_object* object, span_run* keys) {
    if (const region_object* read = take_read_ahead(ahead, pos, own->log, keys)) return read;
    object_header header;
    int64_t after = 0;
    if (!read_object_header(own->text, pos, &header, &after)) {
        log_refusal(own->log, printf_text("the outline region from offset %" PRId64
                                          " does not close: no object at offset %" PRId64,
                                          start, pos));
        return nullptr;
    }
    own->keys.clear();
    if (!read_region_object(own, header, after, root, object)) return nullptr;
    *keys = span_run{own->keys.data(), own->keys.size()};
    return object;
}

run_status scan_outline_region(std::string_view text, int64_t start, const region_reading& reading,
                               inplace_outline* outline, document_map* map, message_log* log) {
    region_read_ahead ahead;
    start_read_ahead(text, start, reading, &ahead);
    region_object_reader own{text, log, {}, {}};
    region_object own_object;
    unread_names names;
    map->outline_start = start;
    outline->region_start = start;
    int64_t pos = start;
    int64_t highest = 0;  // the highest object that /First or /Next names so far
    forward_release release;
    for (;;) {
        release_behind(text, pos, &release);
        int64_t at = skip_white(text, pos);
        span_run keys;
        const region_object* object = next_region_object(
            &ahead, &own, start, at, outline->records.empty(), &own_object, &keys);
        if (!object) return run_status::refused;
        const outline_record& record = object->record;
        int64_t number = object->item.object_number;
        add_outline_object(outline, object->item, record, keys);
        if (names.tracking) note_read(&names, number, record);
        map->outline_end = record.object.end;
        highest = std::max({highest, record.first.number, record.next.number});
        pos = record.object.end;
        // The numbers' rule: nothing named above the object just ended. An
        // object named and not yet read that comes next keeps the region open.
        if (object->endobj && highest <= number &&
            !next_object_is_named(text, pos, *outline, &names))
            return check_region_whole(*outline, names, start, log);
    }
}

run_status scan_outline_region(std::string_view text, int64_t start, inplace_outline* outline,
                               document_map* map, message_log* log) {
    int64_t after = static_cast<int64_t>(text.size()) - start;
    return scan_outline_region(text, start, default_region_reading(after), outline, map, log);
}
