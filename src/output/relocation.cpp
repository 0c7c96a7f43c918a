#include "output/relocation.h"

#include <algorithm>
#include <cinttypes>

bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch) {
    int64_t length = static_cast<int64_t>(std::to_string(value).size());
    patch->pos = site.pos;
    patch->value = value;
    patch->zero_pad = zero_pad;
    if (zero_pad) {
        if (value < 0 || length > site.width) return false;
        patch->width = static_cast<int32_t>(site.width);
        return true;
    }
    if (length > site.width + site.room) return false;
    patch->width = static_cast<int32_t>(std::max(length, site.width));
    return true;
}

namespace {
struct relocation {
    std::string_view image;
    const document_map* map = nullptr;
    const outline_section* section = nullptr;
    int64_t delta = 0;
    std::vector<number_patch> patches;
    message_log* log = nullptr;
};
}  // namespace

// Adds the patch that writes `value` at `site`, unless it is unchanged;
// false after the message when it does not fit.
static bool add_patch(relocation* r, const number_site& site, int64_t value, bool zero_pad) {
    if (site.pos < 0 || value == site.value) return true;
    number_patch patch;
    if (!make_patch(site, value, zero_pad, &patch)) {
        log_message(r->log,
                    "Error - no room to write %" PRId64 " over the number %" PRId64
                    " at offset %" PRId64 "\n",
                    value, site.value, site.pos);
        return false;
    }
    r->patches.push_back(std::move(patch));
    return true;
}

// The value shifted when it points behind the start of the old region.
static int64_t shifted(const relocation& r, const number_site& site) {
    return site.value > r.map->outline_start ? site.value + r.delta : site.value;
}

static bool patch_linearization(relocation* r) {
    const document_map& map = *r->map;
    if (map.linearized_length.pos >= 0 &&
        !add_patch(r, map.linearized_length, map.linearized_length.value + r->delta, false))
        return false;
    return add_patch(r, map.main_xref_offset, shifted(*r, map.main_xref_offset), false) &&
           add_patch(r, map.first_page_end, shifted(*r, map.first_page_end), false);
}

// The new offset of an entry's object; false after the message when the
// entry points into the old region at no object that was rewritten there:
// left as it stands it would point at the wrong bytes.
static bool entry_target(relocation* r, const xref_entry& entry, int64_t* target) {
    const document_map& map = *r->map;
    int64_t offset = entry.offset.value;
    *target = offset;
    if (offset >= map.outline_end) *target = offset + r->delta;
    if (offset <= map.outline_start || offset >= map.outline_end) return true;
    int64_t k = entry.object_number;
    if (k < map.outlines_object) {
        log_message(r->log, "error object range %" PRId64 " vs %" PRId64 "\n", k,
                    map.outlines_object);
    }
    int64_t found = 0;
    if (!find_table_value(r->section->bookmark_offsets, k, &found)) {
        log_message(r->log,
                    "Error - xref_object=%" PRId64 " does not have a bookmark_offsets entry\n", k);
        return false;
    }
    *target = map.outline_start + found;
    return true;
}

static bool patch_xref_sections(relocation* r) {
    for (const xref_section& section : r->map->xref_sections) {
        if (!add_patch(r, section.prev, shifted(*r, section.prev), false)) return false;
        for (const xref_subsection& sub : section.subsections) {
            if (!sub.loaded) log_message(r->log, "did not load xref base and number\n");
            for (const xref_entry& entry : sub.entries) {
                if (!entry.in_use) continue;
                int64_t target = 0;
                if (!entry_target(r, entry, &target) || !add_patch(r, entry.offset, target, true))
                    return false;
            }
        }
    }
    for (const number_site& site : r->map->startxref_records)
        if (!add_patch(r, site, shifted(*r, site), false)) return false;
    return true;
}

// Sorts the patches; one number read two ways (say as a startxref value and
// as a cross-reference entry) is patched once when both agree, and the file
// is refused when they do not.
static bool order_patches(relocation* r) {
    std::vector<number_patch>& patches = r->patches;
    auto before = [](const number_patch& a, const number_patch& b) { return a.pos < b.pos; };
    // Most are made in file order already.
    if (!std::is_sorted(patches.begin(), patches.end(), before))
        std::sort(patches.begin(), patches.end(), before);
    size_t kept = 0;  // patches[0, kept) are the ones kept
    for (size_t i = 0; i < patches.size(); ++i) {
        number_patch& patch = patches[i];
        if (kept > 0 && patch.pos < patches[kept - 1].pos + patches[kept - 1].width) {
            const number_patch& last = patches[kept - 1];
            if (patch.pos == last.pos && patch.width == last.width &&
                patch_text(patch) == patch_text(last))
                continue;
            log_message(r->log, "Error - the number at offset %" PRId64 " is read two ways\n",
                        patch.pos);
            return false;
        }
        if (kept != i) patches[kept] = std::move(patch);
        ++kept;
    }
    patches.resize(kept);
    return true;
}

run_status relocate_offsets(std::string_view image, const document_map& map,
                            const outline_section& section, std::vector<number_patch>* patches,
                            message_log* log) {
    relocation r;
    r.image = image;
    r.map = &map;
    r.section = &section;
    r.log = log;
    r.delta = section.size - (map.outline_end - map.outline_start);
    log_message(log, "New bookmark section is %" PRId64 " bytes larger\n", r.delta);
    if (!patch_linearization(&r)) return run_status::refused;
    log_message(log, "Updating cross references\n");
    if (!patch_xref_sections(&r) || !order_patches(&r)) return run_status::refused;
    *patches = std::move(r.patches);
    return run_status::ok;
}
