// The outline region: the objects from the outline root's header on, read
// one by one until an endobj after which no record names, in /First or
// /Next, an object higher than the one just ended.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "reading/document_map.h"
#include "reading/outline_record.h"
#include "reading/region_read_ahead.h"

// Reads the region whose root header starts at `start` into `outline`, with
// every value as the file writes it, and sets map->outline_start and
// map->outline_end. Returns ok, or refused after an "Error - ..." line when
// the region does not end as a run of whole objects.
run_status scan_outline_region(std::string_view text, int64_t start, inplace_outline* outline,
                               document_map* map, message_log* log);

// The same, read as `reading` says; what is read does not depend on it.
run_status scan_outline_region(std::string_view text, int64_t start, const region_reading& reading,
                               inplace_outline* outline, document_map* map, message_log* log);
