// The new outline section: the region's objects in file order, the ones the
// tree reaches regenerated with their numbered titles, the others copied as
// they stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numbering/numbering.h"
#include "reading/document_map.h"
#include "reading/number_table.h"
#include "reading/outline_record.h"

// The section is measured once and made again wherever it is read (to be
// checked, to be written), one object at a time, so that it is never held
// whole.
struct outline_section {
    // What it is made from; no outline means the section is `bytes`.
    std::string_view image;
    const document_map* map = nullptr;
    const inplace_outline* outline = nullptr;
    const numbering* numbers = nullptr;
    std::string bytes;
    int64_t size = 0;
    // By record: where in the section the bytes before its object (what lies
    // between objects) begin.
    std::vector<int64_t> starts;
    // Object number to its offset from the start of the section; when two
    // records carry one number the later one's.
    number_table bookmark_offsets;
};

// Measures the section that replaces the image's bytes from
// map.outline_start to map.outline_end. Counts are written as written_count
// gives them. The arguments must outlive the section.
void measure_section(std::string_view image, const document_map& map,
                     const inplace_outline& outline, const numbering& numbers,
                     outline_section* section);

// Appends the section's bytes [start, end) to `out`. A rewritten object
// that [start, end) only cuts into is made whole and cut, so a reader that
// goes through the section in slices should end them at record ends.
void section_bytes(const outline_section& section, int64_t start, int64_t end, std::string* out);

// The first end after `pos` of a slice that cuts no rewritten object: the
// end of the one that holds `pos`, else pos + 1 (an object copied as it
// stands is read from the image wherever it is cut).
int64_t section_slice_end(const outline_section& section, int64_t pos);

// The object number of the rewritten object whose header begins at `pos`
// of the section; false when none begins there. The header is made from the
// item's number alone, so no object is made to answer. The record `near`
// and the one after it are looked at first (looked up in order, the record
// found last); it is set to the record that holds `pos`.
bool rewritten_object_at(const outline_section& section, int64_t pos, size_t* near,
                         int64_t* number);
