// The numbers the output writes over the image's: the few offsets named
// once (/Prev, startxref, /L /T /E) kept as patches, and the
// cross-reference entries, whose patches are made from the image each time
// they are read, so that a table of a million entries holds none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_log.h"
#include "reading/document_map.h"
#include "reading/number_table.h"

// A number rewritten in place: its text (see patch_text) replaces the
// image's bytes [pos, pos + width).
struct number_patch {
    int64_t pos = 0;
    int64_t value = 0;  // not negative when zero_pad
    int32_t width = 0;
    bool zero_pad = false;  // padded in front with zeros, else behind with spaces
};

struct patch_set {
    // Sorted by position: the numbers named once, and the entries of any
    // subsection whose entries run into another's.
    std::vector<number_patch> numbers;
    // The other subsections with entries, in the image's order, each one's
    // entries apart from the next one's.
    std::vector<const xref_subsection*> tables;
    // Where the entries point: the map's outline region is replaced by a
    // section `delta` bytes larger.
    const document_map* map = nullptr;
    int64_t delta = 0;
};

// The text that writes `value` over the number at `site`: fewer digits are
// padded (with zeros when `zero_pad`, else with spaces after it), more digits
// take the spaces that follow it. False when it does not fit.
bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch);

// The patch's text: `value` in `width` bytes.
std::string patch_text(const number_patch& patch);

// Writes the bytes of `patch` that fall in `bytes`, which holds the output
// of the image's bytes from `start` on.
void overlay_patch(const number_patch& patch, int64_t start, char* bytes, int64_t size);

// The offset `entry` is to hold, `offsets` giving each rewritten object's
// place in the section. False when the entry points into the old region at
// no object rewritten there (left as it stands it would point at the wrong
// bytes); the messages go to `log` unless it is null.
bool entry_target(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                  int64_t* target, message_log* log);

// The patch of `entry`, which relocate_offsets has found to fit; false when
// it needs none (free, or unchanged).
bool entry_patch(const patch_set& set, const number_table& offsets, const xref_entry& entry,
                 number_patch* patch);

// The patches in position order, from wherever the cursor was put.
struct patch_cursor {
    size_t number = 0;     // the next of set.numbers
    size_t table = 0;      // the next of set.tables
    int64_t entry = 0;     // and its next entry
    bool pending = false;  // `next` holds an entry's patch not given yet
    number_patch next;
};

// Puts the cursor at the first patch that ends after `pos`, or before it.
// The patches must be apart from each other, or the same twice.
void seek_patches(const patch_set& set, int64_t pos, patch_cursor* cursor);

// The next patch that starts before `end`; false when there is none.
bool next_patch(const patch_set& set, const number_table& offsets, std::string_view image,
                int64_t end, patch_cursor* cursor, number_patch* patch);

// Writes over `bytes`, which holds the output of the image's bytes from
// `start` on, what falls in them of each patch that starts at or after
// `first`: what next_patch gives, in any order, as the patches are apart
// from each other or the same twice.
void overlay_patches(const patch_set& set, const number_table& offsets, std::string_view image,
                     int64_t first, int64_t start, char* bytes, int64_t size);
