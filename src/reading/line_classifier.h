// The one pass over the file: every line outside stream data and outside the
// outline region is tested against a short list of rules, and what the later
// stages need is recorded in the document map; the outline region is read
// into the outline list when its root's header is met.
#pragma once

#include <string_view>

#include "reading/document_map.h"
#include "reading/message_log.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_object.h"
#include "reading/run_status.h"

// Runs the pass over `text`. Returns ok (the list may still be empty when no
// outline was found), or refused after an "Error - ..." line.
run_status scan(std::string_view text, bool close_all, document_map* map, outline_list* list,
                message_log* log);

// The number `token` as a site to patch, with the spaces after it that may
// take more digits.
number_site site_of(std::string_view text, const pdf_token& token);
