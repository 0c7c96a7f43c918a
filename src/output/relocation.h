// Replacing the outline region by the new section moves every byte behind
// it; this repairs the numbers that hold byte offsets (cross-reference
// entries, trailer /Prev, startxref, the linearization /L, /T and /E).
#pragma once

#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "output/patch_set.h"
#include "output/section_writer.h"
#include "reading/document_map.h"

// Checks that every number for `section` in place of the outline region can
// be rewritten in place, each once, and sets `patches` to make them.
// Reports how much larger the section is and the step to the cross
// references; returns ok, or refused with the reason logged when one cannot.
run_status relocate_offsets(std::string_view image, const document_map& map,
                            const outline_section& section, patch_set* patches, message_log* log);
