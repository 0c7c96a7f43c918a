// Section numbers for the outline: 1, 1.2, 1.2.3, and after the top-level
// number `last_decimal` the annex letters A, A.1, B ... up to Y (or on past
// Z, with the command line's further schemes).
#pragma once

#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

// Numbers the tree that starts at the root's first child, in depth-first
// order, from level rules.from_level down; the first `skip_count` bookmarks
// of those levels keep their titles. An item reached
// twice (a cycle, a shared child) is numbered once. Returns no_first_item,
// after its message, when the root has no first child. `image` is the file
// the model was read from, where titles held in it are matched against
// rules.unnumbered.
run_status number_outline(const outline_model& model, const numbering_rules& rules,
                          numbering* result, message_log* log, std::string_view image = {});
