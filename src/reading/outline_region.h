// The outline region: the objects from the outline root's header on, read
// one by one until an endobj after which no record names, in /First or
// /Next, an object higher than the one just ended.
#pragma once

#include <cstdint>
#include <string_view>

#include "reading/document_map.h"
#include "reading/message_log.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_object.h"
#include "reading/run_status.h"

// Reads the region whose root header starts at `start` into `list`, and sets
// map->outline_start and map->outline_end. With `close_all`, positive counts
// are stored negated. Returns ok, or refused after an "Error - ..." line when
// the region does not end as a run of whole objects.
run_status scan_outline_region(std::string_view text, int64_t start, bool close_all,
                               outline_list* list, document_map* map, message_log* log);

// True when `token` is the object number of a header N G obj.
bool starts_object_header(std::string_view text, const pdf_token& token);

// True when the tokens at `pos` read N G obj within the line; stores them.
bool read_object_header(std::string_view text, int64_t pos, object_header* header,
                        int64_t* after);
