#include "output/patch_set.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstring>

#include "reading/xref_chain.h"

bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch) {
    patch->pos = site.pos;
    patch->value = value;
    patch->zero_pad = zero_pad;
    char digits[24];
    int64_t length = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
    if (zero_pad) {
        if (value < 0 || length > site.width) return false;
        patch->width = static_cast<int32_t>(site.width);
        return true;
    }
    if (length > site.width + site.room) return false;
    patch->width = static_cast<int32_t>(std::max(length, site.width));
    return true;
}

// Writes what of `text`, meant for the image's bytes from `at`, falls in
// `bytes` (the bytes from `start`).
static void put_clipped(std::string_view text, int64_t at, int64_t start, char* bytes,
                        int64_t size) {
    int64_t from = std::max(at, start);
    int64_t to = std::min(at + std::ssize(text), start + size);
    if (from < to) {
        std::memcpy(bytes + (from - start), text.data() + (from - at),
                    static_cast<size_t>(to - from));
    }
}

void overlay_patch(const number_patch& patch, int64_t start, char* bytes, int64_t size) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, patch.value);
    std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
    int64_t from = std::max(patch.pos, start);
    int64_t to = std::min(patch.pos + patch.width, start + size);
    if (from < to) {
        std::memset(bytes + (from - start), patch.zero_pad ? '0' : ' ',
                    static_cast<size_t>(to - from));
    }
    int64_t pad = patch.zero_pad ? patch.width - std::ssize(text) : 0;
    put_clipped(text, patch.pos + pad, start, bytes, size);
}

std::string patch_text(const number_patch& patch) {
    std::string text(static_cast<size_t>(patch.width), ' ');
    overlay_patch(patch, patch.pos, text.data(), patch.width);
    return text;
}

bool entry_target(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                  int64_t* target, message_log* log) {
    const document_map& map = *set.map;
    int64_t offset = entry.offset.value;
    *target = offset;
    if (offset >= map.outline_end) *target = offset + set.delta;
    if (offset <= map.outline_start || offset >= map.outline_end) return true;
    int64_t k = entry.object_number;
    if (k < map.outlines_object && log)
        log_message(log, "error object range %" PRId64 " vs %" PRId64 "\n", k, map.outlines_object);
    int64_t found = 0;
    if (!find_table_value(offsets, k, &found)) {
        if (log) {
            log_message(
                log, "Error - xref_object=%" PRId64 " does not have a bookmark_offsets entry\n", k);
        }
        return false;
    }
    *target = map.outline_start + found;
    return true;
}

bool entry_patch(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                 number_patch* patch) {
    int64_t target = 0;
    if (!entry.in_use || !entry_target(set, offsets, entry, &target, nullptr) ||
        target == entry.offset.value)
        return false;
    // relocate_offsets has found that it fits.
    *patch = {entry.offset.pos, target, static_cast<int32_t>(entry.offset.width), true};
    return true;
}

void seek_patches(const patch_set& set, int64_t pos, patch_cursor* cursor) {
    auto number = std::partition_point(
        set.numbers.begin(), set.numbers.end(),
        [&](const number_patch& patch) { return patch.pos + patch.width <= pos; });
    auto table =
        std::partition_point(set.tables.begin(), set.tables.end(),
                             [&](const xref_subsection* sub) { return sub->entries_end <= pos; });
    cursor->number = static_cast<size_t>(number - set.numbers.begin());
    cursor->table = static_cast<size_t>(table - set.tables.begin());
    cursor->entry = table == set.tables.end() ? 0 : xref_entry_before(*set.map, **table, pos);
    cursor->pending = false;
}

// The next entry's patch that starts before `end`.
static bool next_entry_patch(const patch_set& set, const number_table& offsets,
                             std::string_view image, int64_t end, patch_cursor* c,
                             number_patch* patch) {
    for (; c->table < set.tables.size(); ++c->table, c->entry = 0) {
        const xref_subsection& sub = *set.tables[c->table];
        for (; c->entry < sub.count; ++c->entry) {
            if (xref_entry_pos(*set.map, sub, c->entry) >= end) return false;
            if (entry_patch(set, offsets, xref_entry_at(image, *set.map, sub, c->entry), patch)) {
                ++c->entry;
                return true;
            }
        }
    }
    return false;
}

bool next_patch(const patch_set& set, const number_table& offsets, std::string_view image,
                int64_t end, patch_cursor* cursor, number_patch* patch) {
    if (!cursor->pending)
        cursor->pending = next_entry_patch(set, offsets, image, end, cursor, &cursor->next);
    bool entry = cursor->pending && cursor->next.pos < end;
    bool number = cursor->number < set.numbers.size() && set.numbers[cursor->number].pos < end;
    if (number && (!entry || set.numbers[cursor->number].pos <= cursor->next.pos)) {
        *patch = set.numbers[cursor->number++];
        return true;
    }
    if (!entry) return false;
    *patch = cursor->next;
    cursor->pending = false;
    return true;
}
