// The one pass over the file: every line outside stream data and outside the
// outline region is tested against a short list of rules, and what the later
// stages need is recorded in the document map; the outline region is read
// into the outline when its root's header is met.
#pragma once

#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "reading/document_map.h"
#include "reading/outline_record.h"
#include "reading/pdf_lexer.h"

// Runs the pass over `text`. Returns ok (the outline may still be empty when
// none was found), or refused after an "Error - ..." line.
run_status scan_document(std::string_view text, document_map* map, inplace_outline* outline,
                         message_log* log);
