// Replacing the outline region by the new section moves every byte behind
// it; this repairs the numbers that hold byte offsets (cross-reference
// entries, trailer /Prev, startxref, the linearization /L, /T and /E).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_plan.h"
#include "output/section_writer.h"
#include "reading/document_map.h"
#include "reading/message_log.h"
#include "reading/run_status.h"

// The text that writes `value` over the number at `site`: fewer digits are
// padded (with zeros when `zero_pad`, else with spaces after it), more digits
// take the spaces that follow it. False when it does not fit.
bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch);

// Computes every patch for `section` in place of the outline region, sorted
// by position and each number once. Returns ok, or refused after an
// "Error - ..." line when a number cannot be rewritten in place.
run_status relocate_offsets(std::string_view image, const document_map& map,
                            const outline_section& section, std::vector<number_patch>* patches,
                            message_log* log);
