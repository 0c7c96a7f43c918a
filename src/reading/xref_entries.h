// The entries of a cross-reference table: read once by the line pass or by
// the chain's walk, recorded by where they stand, and read again from the
// image wherever they are needed.
#pragma once

#include <cstdint>
#include <string_view>

#include "reading/document_map.h"

// The entry at `pos` when it is written as tables almost always are, ten
// digits, five digits and the flag with single spaces between: read without
// tokenising, to the same result. False leaves it to read_xref_entry.
bool read_plain_xref_entry(std::string_view text, int64_t pos, xref_entry* entry, int64_t* after);

// One entry "offset generation n|f" at or after `pos` (its object number
// left alone); false when the tokens there are not one.
bool read_xref_entry(std::string_view text, int64_t pos, xref_entry* entry, int64_t* after);

// Records the entry read at [pos, end) as the next of `sub`.
void add_xref_entry(document_map* map, xref_subsection* sub, int64_t pos, int64_t end);

// Reads up to `count` entries from `pos` into `sub`, each as read_xref_entry
// reads it, up to the first that does not read; returns where the last
// one read ends.
int64_t read_xref_entries(std::string_view text, int64_t pos, int64_t count, document_map* map,
                          xref_subsection* sub);

// Where entry `index` of `sub` starts.
int64_t xref_entry_pos(const document_map& map, const xref_subsection& sub, int64_t index);

// Entry `index` of `sub`, read again from `text`, the image it was read from.
xref_entry xref_entry_at(std::string_view text, const document_map& map, const xref_subsection& sub,
                         int64_t index);

// The index of the last entry of `sub` that starts at or before `pos`; 0
// when none does.
int64_t xref_entry_before(const document_map& map, const xref_subsection& sub, int64_t pos);
