// Replacing the outline region by the new section moves every byte behind
// it; this repairs the numbers that hold byte offsets (cross-reference
// entries, trailer /Prev, startxref, the linearization /L, /T and /E) and
// lays out the output.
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

// A number rewritten in place: `text` replaces the image's bytes
// [pos, pos + width).
struct number_patch {
    int64_t pos = 0;
    int64_t width = 0;
    std::string text;
};

// The text that writes `value` over the number at `site`: fewer digits are
// padded (with zeros when `zero_pad`, else with spaces after it), more digits
// take the spaces that follow it. False when it does not fit.
bool make_patch(const number_site& site, int64_t value, bool zero_pad, number_patch* patch);

// Computes every patch and lays out head, section and tail in `plan`.
// Returns ok, or refused after an "Error - ..." line when a number cannot be
// rewritten in place.
run_status relocate_offsets(std::string_view image, const document_map& map,
                            outline_section* section, output_plan* plan, message_log* log);
