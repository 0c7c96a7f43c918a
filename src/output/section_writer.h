// The new outline section: the region's objects in file order, the ones the
// tree reaches regenerated with their numbered titles, the others copied as
// they stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/number_outline.h"
#include "output/object_offsets.h"
#include "reading/document_map.h"
#include "reading/outline_record.h"

struct outline_section {
    std::string bytes;
    // Object number to its offset from the start of the section; when two
    // records carry one number the later one's.
    object_offsets bookmark_offsets;
};

// Writes the section that replaces the image's bytes from map.outline_start
// to map.outline_end.
// Counts are written as written_count gives them.
void write_section(std::string_view image, const document_map& map, const inplace_outline& outline,
                   const numbering& numbers, outline_section* section);
