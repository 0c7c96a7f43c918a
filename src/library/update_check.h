// The update read back before anything is written, as the in-place path
// reads its output back: by the tool's own reading of the appended section,
// and by the PDF library over the input's bytes and the update together,
// against what the library read in the input.
#pragma once

#include <string>

#include "base/run_status.h"
#include "library/general_reader.h"
#include "library/update_writer.h"
#include "numbering/number_outline.h"
#include "reading/outline_model.h"

// Ok when the appended section holds (see check_appended_section) and the
// library reads the output without a kind of warning the input did not
// give (without repairing it, where the update repaired the input), with
// the same tree, every title and count as planned, and every other key of
// each item written again as the input had it. Otherwise refused, with one
// line saying what failed.
run_status check_update(const update_basis& basis, const std::string& name, general_document* input,
                        const outline_model& model, const numbering& numbers,
                        const update_text& text, message_log* messages);
