// What makes a file one that cannot be numbered without damage. Each check
// prints one "Error - ..." line that says what was found and where.
#pragma once

#include <cstdint>

#include "base/message_log.h"
#include "base/run_status.h"
#include "reading/document_map.h"
#include "reading/outline_model.h"

// Returns ok, or refused after the message, for the outline read from a file.
run_status check_rewritable(const document_map& map, const outline_model& model, message_log* log);
