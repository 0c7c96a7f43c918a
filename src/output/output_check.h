// The output read back before it replaces anything, the way a PDF reader
// will read it: from its last startxref, section by section by offset, and
// against the input, so that a fault in the relocation is refused rather
// than written.
#pragma once

#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "output/output_plan.h"
#include "reading/document_map.h"
#include "reading/xref_chain.h"

// Checks that the output's last startxref and every /Prev reach sections of
// the same shape as the input's chain, that every entry whose offset found
// its object in the input finds it in the output, that the startxref ending
// each revision whose trailer the chain reaches names the section it named,
// and that a linearized file's /L stands as far from the file's length as
// it did. Returns ok, or refused after an "Error - ..." line.
run_status check_output(std::string_view image, const document_map& map, const xref_chain& chain,
                        const output_plan& plan, message_log* log);
