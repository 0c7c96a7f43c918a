/*
 * Turns changed numbers into text laid over the image's bytes without moving any of them. Patches
 * come from two sources: a sorted list held in the set, and cross-reference entries whose patches
 * are worked out again from the image at each read. A caller can walk both in position order with
 * a cursor (seek_patches, then next_patch) or write them straight over a buffer with
 * overlay_patches. Both ways rely on the numbers and tables being sorted, and on each entry's new
 * offset having been checked beforehand.
 */
#include "output/patch_set.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstring>

#include "reading/xref_entries.h"

// True when `value`, not negative, is written in at most `width` digits.
static bool fits_digits(int64_t value, int64_t width) {
    // Powers 10^0 to 10^18, the largest that int64_t holds. An int64_t has at most 19 digits, so a
    // width of 19 or more takes any value and needs no lookup.
    static constexpr auto powers = [] {
        std::array<int64_t, 19> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
    }();
    if (width < 1) return false;
    // With width 10, 9999999999 fits and 10000000000 does not.
    return width >= std::ssize(powers) || value < powers[static_cast<size_t>(width)];
}

// A zero-padded number must stay within its own width, while the other kind may also grow into
// `room`. On false, `width` is left unset though the other fields are already written.
bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch) {
    patch->pos = site.pos;
    patch->value = value;
    patch->zero_pad = zero_pad;
    if (zero_pad) {
        if (value < 0 || !fits_digits(value, site.width)) return false;
        patch->width = static_cast<int32_t>(site.width);
        return true;
    }
    char digits[24];
    int64_t length = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
    if (length > site.width + site.room) return false;
    // Never narrower than the old number, so no old digit survives: 7 over "120" gives width 3, a
    // digit and two spaces. 1000 over "999" with one byte of room gives width 4.
    patch->width = static_cast<int32_t>(std::max(length, site.width));
    return true;
}

// Writes what of `text`, meant for the image's bytes from `at`, falls in
// `bytes` (the bytes from `start`).
static void put_clipped(std::string_view text, int64_t at, int64_t start, char* bytes,
                        int64_t size) {
    // Both bounds are image positions. Text "12345" at 98 with `bytes` starting at 100 copies
    // "345" to the front of `bytes`.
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
        // The whole field is filled first and the digits go on top, so a field cut by the buffer's
        // edge still gets its share of padding.
        std::memset(bytes + (from - start), patch.zero_pad ? '0' : ' ',
                    static_cast<size_t>(to - from));
    }
    // 1234 in width 10 is put 6 bytes in, after the zeros: 0000001234.
    int64_t pad = patch.zero_pad ? patch.width - std::ssize(text) : 0;
    put_clipped(text, patch.pos + pad, start, bytes, size);
}

std::string patch_text(const number_patch& patch) {
    std::string text(static_cast<size_t>(patch.width), ' ');
    overlay_patch(patch, patch.pos, text.data(), patch.width);
    return text;
}

// With an old region of 1000 to 1500 and a delta of 200, offset 900 stays, 1500 becomes 1700, and
// 1200 is looked up by its object number; a place of 40 in the section gives 1040. An offset equal
// to the region's start stays too.
bool entry_target(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                  int64_t* target, message_log* log) {
    const document_map& map = *set.map;
    int64_t offset = entry.offset.value;
    *target = offset;
    if (offset >= map.outline_end) *target = offset + set.delta;
    if (offset <= map.outline_start || offset >= map.outline_end) return true;
    int64_t k = entry.object_number;
    // This only reports; the lookup below decides whether the entry is accepted.
    if (k < map.outlines_object && log)
        log_message(log, "error object range %" PRId64 " vs %" PRId64 "\n", k, map.outlines_object);
    int64_t found = 0;
    if (!find_table_value(offsets, k, &found)) {
        if (log) {
            log_refusal(
                log,
                printf_text("xref_object=%" PRId64 " does not have a bookmark_offsets entry", k));
        }
        return false;
    }
    *target = map.outline_start + found;
    return true;
}

bool entry_patch(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                 number_patch* patch) {
    int64_t target = 0;
    // The null log keeps this silent, and a failed lookup looks the same as an entry needing no
    // patch. That is why relocate_offsets must have run entry_target on the entries first.
    if (!entry.in_use || !entry_target(set, offsets, entry, &target, nullptr) ||
        target == entry.offset.value)
        return false;
    // relocate_offsets has found that it fits.
    *patch = {entry.offset.pos, target, static_cast<int32_t>(entry.offset.width), true};
    return true;
}

// Both searches go by where an item ends, so a patch straddling `pos` is still found. An entry
// held from an earlier walk is dropped.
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
            // The cursor stays on this entry, so a later call with a larger `end` resumes here.
            if (xref_entry_pos(*set.map, sub, c->entry) >= end) return false;
            if (entry_patch(set, offsets, xref_entry_at(image, *set.map, sub, c->entry), patch)) {
                // Stepped past before returning, or the next call would give the same entry again.
                ++c->entry;
                return true;
            }
        }
    }
    return false;
}

// Merges the two sources, holding one entry's patch in the cursor while numbers that come before
// it are given.
bool next_patch(const patch_set& set, const number_table& offsets, std::string_view image,
                int64_t end, patch_cursor* cursor, number_patch* patch) {
    if (!cursor->pending)
        cursor->pending = next_entry_patch(set, offsets, image, end, cursor, &cursor->next);
    // Checked again because the held patch may date from a call with a larger `end`.
    bool entry = cursor->pending && cursor->next.pos < end;
    bool number = cursor->number < set.numbers.size() && set.numbers[cursor->number].pos < end;
    // On equal positions the number goes first and the entry follows on the next call, so
    // order_patches sees both side by side and can compare them.
    if (number && (!entry || set.numbers[cursor->number].pos <= cursor->next.pos)) {
        *patch = set.numbers[cursor->number++];
        return true;
    }
    if (!entry) return false;
    *patch = cursor->next;
    cursor->pending = false;
    return true;
}

// Ten digits of `value`, below 10^10, at `out`: the width of almost every
// entry's offset, made two at a time from quotients that do not wait on
// each other.
static void put_ten_digits(int64_t value, char* out) {
    // The pairs "00" to "99" in a row: 7 is found at index 14 as "07".
    static constexpr auto pairs = [] {
        std::array<char, 200> p{};
        for (size_t i = 0; i < 100; ++i) {
            p[2 * i] = static_cast<char>('0' + i / 10);
            p[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return p;
    }();
    auto v = static_cast<uint64_t>(value);
    uint64_t top = v / 100000000;  // below 100, as value is below 10^10: one pair
    uint64_t rest = v % 100000000;
    uint64_t high = rest / 10000;
    uint64_t low = rest % 10000;
    // 1234567890 splits into 12, 3456 and 7890, written as 12 34 56 78 90.
    for (uint64_t pair : {top, high / 100, high % 100, low / 100, low % 100}) {
        std::memcpy(out, pairs.data() + 2 * pair, 2);
        out += 2;
    }
}

// Writes the patches of the entries of `sub` that start at or after `first`
// over `bytes`, the output of the image's bytes [start, start + size).
static void overlay_entries(const patch_set& set, const number_table& offsets,
                            std::string_view image, const xref_subsection& sub, int64_t first,
                            int64_t start, char* bytes, int64_t size) {
    const document_map& map = *set.map;
    int64_t end = start + size;
    for (int64_t k = xref_entry_before(map, sub, start); k < sub.count; ++k) {
        int64_t pos = xref_entry_pos(map, sub, k);
        if (pos >= end) return;
        number_patch patch;
        // An entry starting before `first` is left out even when its tail reaches into `bytes`.
        if (pos < first || !entry_patch(set, offsets, xref_entry_at(image, map, sub, k), &patch))
            continue;
        // The quick way writes all ten bytes unclipped, so the entry must lie wholly inside the
        // buffer. The checked width keeps the value below 10^10.
        if (patch.width == 10 && pos >= start && pos + 10 <= end) {
            put_ten_digits(patch.value, bytes + (pos - start));
        } else {
            overlay_patch(patch, start, bytes, size);
        }
    }
}

void overlay_patches(const patch_set& set, const number_table& offsets, std::string_view image,
                     int64_t first, int64_t start, char* bytes, int64_t size) {
    int64_t end = start + size;
    // Skips numbers that end at or before `start`; one running across it is kept and clipped.
    auto number = std::partition_point(
        set.numbers.begin(), set.numbers.end(),
        [&](const number_patch& patch) { return patch.pos + patch.width <= start; });
    for (; number != set.numbers.end() && number->pos < end; ++number)
        if (number->pos >= first) overlay_patch(*number, start, bytes, size);
    auto table =
        std::partition_point(set.tables.begin(), set.tables.end(),
                             [&](const xref_subsection* sub) { return sub->entries_end <= start; });
    for (; table != set.tables.end() && (*table)->first_entry < end; ++table)
        overlay_entries(set, offsets, image, **table, first, start, bytes, size);
}
