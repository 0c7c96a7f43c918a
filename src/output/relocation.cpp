#include "output/relocation.h"

#include <algorithm>
#include <cinttypes>

#include "reading/xref_entries.h"

namespace {
struct relocation {
    std::string_view image;
    const document_map* map = nullptr;
    const outline_section* section = nullptr;
    patch_set set;
    message_log* log = nullptr;
};
}  // namespace

// Sets `patch` to write `value` at `site` (width 0 when it is unchanged);
// false after the message when it does not fit.
static bool fit_patch(relocation* r, const number_site& site, int64_t value, bool zero_pad,
                      number_patch* patch) {
    patch->width = 0;
    if (site.pos < 0 || value == site.value || make_patch(site, value, zero_pad, patch))
        return true;
    log_refusal(r->log, printf_text("no room to write %" PRId64 " over the number %" PRId64
                                    " at offset %" PRId64,
                                    value, site.value, site.pos));
    return false;
}

// Adds the patch that writes `value` at `site`, unless it is unchanged;
// false after the message when it does not fit.
static bool add_patch(relocation* r, const number_site& site, int64_t value, bool zero_pad) {
    number_patch patch;
    if (!fit_patch(r, site, value, zero_pad, &patch)) return false;
    if (patch.width > 0) r->set.numbers.push_back(patch);
    return true;
}

// The value shifted when it points behind the start of the old region.
static int64_t shifted(const relocation& r, const number_site& site) {
    return site.value > r.map->outline_start ? site.value + r.set.delta : site.value;
}

static bool patch_linearization(relocation* r) {
    const document_map& map = *r->map;
    int64_t delta = r->set.delta;
    if (map.linearized_length.pos >= 0 &&
        !add_patch(r, map.linearized_length, map.linearized_length.value + delta, false))
        return false;
    return add_patch(r, map.main_xref_offset, shifted(*r, map.main_xref_offset), false) &&
           add_patch(r, map.first_page_end, shifted(*r, map.first_page_end), false);
}

// Checks each in-use entry's new offset, read again from the image; its
// patch is made again as the output is read.
static bool check_entries(relocation* r, const xref_subsection& sub) {
    if (!sub.loaded) log_message(r->log, "did not load xref base and number\n");
    for (int64_t i = 0; i < sub.count; ++i) {
        xref_entry entry = xref_entry_at(r->image, *r->map, sub, i);
        if (!entry.in_use) continue;
        int64_t target = 0;
        number_patch patch;
        if (!entry_target(r->set, r->section->bookmark_offsets, entry, &target, r->log) ||
            !fit_patch(r, entry.offset, target, true, &patch))
            return false;
    }
    return true;
}

static bool patch_xref_sections(relocation* r) {
    for (const xref_section& section : r->map->xref_sections) {
        if (!add_patch(r, section.prev, shifted(*r, section.prev), false)) return false;
        for (const xref_subsection& sub : section.subsections)
            if (!check_entries(r, sub)) return false;
    }
    for (const number_site& site : r->map->startxref_records)
        if (!add_patch(r, site, shifted(*r, site), false)) return false;
    return true;
}

// The subsections in the image's order, their entries made as they are
// read; one whose entries run into another's (a section read from inside
// a comment of another) has its patches kept with the others instead.
static void order_tables(relocation* r) {
    std::vector<const xref_subsection*> tables;
    for (const xref_section& section : r->map->xref_sections) {
        for (const xref_subsection& sub : section.subsections)
            if (sub.count > 0) tables.push_back(&sub);
    }
    auto before = [](const xref_subsection* a, const xref_subsection* b) {
        return a->first_entry < b->first_entry;
    };
    // Most are met in file order already.
    if (!std::is_sorted(tables.begin(), tables.end(), before))
        std::stable_sort(tables.begin(), tables.end(), before);
    std::vector<bool> kept(tables.size(), true);
    size_t reach = 0;  // the table that reaches furthest so far
    for (size_t i = 1; i < tables.size(); ++i) {
        if (tables[i]->first_entry < tables[reach]->entries_end) kept[i] = kept[reach] = false;
        if (tables[i]->entries_end > tables[reach]->entries_end) reach = i;
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        if (kept[i]) {
            r->set.tables.push_back(tables[i]);
            continue;
        }
        for (int64_t k = 0; k < tables[i]->count; ++k) {
            number_patch patch;
            xref_entry entry = xref_entry_at(r->image, *r->map, *tables[i], k);
            if (entry_patch(r->set, r->section->bookmark_offsets, entry, &patch))
                r->set.numbers.push_back(patch);
        }
    }
}

// True when a number named once lies among the entries of a table: only
// then can an entry's patch meet another, the entries of the tables lying
// apart.
static bool numbers_meet_tables(const patch_set& set) {
    for (const number_patch& patch : set.numbers) {
        auto table = std::partition_point(
            set.tables.begin(), set.tables.end(),
            [&](const xref_subsection* sub) { return sub->entries_end <= patch.pos; });
        if (table != set.tables.end() && (*table)->first_entry < patch.pos + patch.width)
            return true;
    }
    return false;
}

// One number read two ways (say as a startxref value and as a
// cross-reference entry) is patched once when both agree, and the file is
// refused when they do not.
static bool order_patches(relocation* r) {
    order_tables(r);
    std::vector<number_patch>& numbers = r->set.numbers;
    auto before = [](const number_patch& a, const number_patch& b) { return a.pos < b.pos; };
    if (!std::is_sorted(numbers.begin(), numbers.end(), before))
        std::sort(numbers.begin(), numbers.end(), before);
    patch_cursor cursor;
    if (!numbers_meet_tables(r->set)) cursor.table = r->set.tables.size();
    number_patch last;
    number_patch patch;
    bool any = false;
    while (next_patch(r->set, r->section->bookmark_offsets, r->image, INT64_MAX, &cursor, &patch)) {
        if (any && patch.pos < last.pos + last.width) {
            if (patch.pos == last.pos && patch.width == last.width &&
                patch_text(patch) == patch_text(last))
                continue;
            log_refusal(r->log, printf_text("the number at offset %" PRId64 " is read two ways",
                                            patch.pos));
            return false;
        }
        last = patch;
        any = true;
    }
    // What is left the same twice is written once; an entry patched as a
    // number too is written twice, the same both times.
    numbers.erase(
        std::unique(numbers.begin(), numbers.end(),
                    [](const number_patch& a, const number_patch& b) { return a.pos == b.pos; }),
        numbers.end());
    return true;
}

run_status relocate_offsets(std::string_view image, const document_map& map,
                            const outline_section& section, patch_set* patches, message_log* log) {
    relocation r;
    r.image = image;
    r.map = &map;
    r.section = &section;
    r.log = log;
    r.set.map = &map;
    r.set.delta = section.size - (map.outline_end - map.outline_start);
    log_step(log, run_step::section_grown, r.set.delta);
    if (!patch_linearization(&r)) return run_status::refused;
    log_step(log, run_step::updating_xrefs);
    if (!patch_xref_sections(&r) || !order_patches(&r)) return run_status::refused;
    *patches = std::move(r.set);
    return run_status::ok;
}
