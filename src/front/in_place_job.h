// The in-place path: the whole job from the loaded bytes to the output's
// layout, with no file, no console and no state outside its arguments: main
// and the tests run the same path. Each stage reports its steps, sizes and
// diagnostics into the log as data; the dialogue words them
// (dialogue_lines.h).
#pragma once

#include <string>
#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"
#include "front/run_settings.h"
#include "numbering/numbering.h"
#include "output/output_plan.h"
#include "reading/document_map.h"
#include "reading/outline_record.h"
#include "reading/xref_chain.h"

struct in_place_job {
    document_map map;
    inplace_outline outline;  // outline.model is what the numbering read
    numbering numbers;
    xref_chain chain;
};

// Reads the outline into job->outline, refusing what the in-place rewrite
// cannot take, without numbering it.
run_status read_in_place_outline(std::string_view image, in_place_job* job, message_log* log);

// Numbers the outline read into `job` as `rules` say.
run_status number_in_place(std::string_view image, const numbering_rules& rules, in_place_job* job,
                           message_log* log);

// Reads the outline and numbers it as the dialogue's answers say:
// everything up to the point where the output file is opened.
run_status prepare_in_place(std::string_view image, const run_settings& settings, in_place_job* job,
                            message_log* log);

// Writes the new section and relocates the offsets into `plan`.
run_status assemble_in_place(std::string_view image, in_place_job* job, output_plan* plan,
                             message_log* log);

// Reads the laid-out output back as a reader will, against the input;
// refused when it would not read back as the input does.
run_status verify_in_place(std::string_view image, const in_place_job& job, const output_plan& plan,
                           message_log* log);

struct in_place_memory_run {
    run_status status = run_status::ok;
    std::string messages;  // the lines the dialogue prints of the run
    std::string output;    // empty when no output would be written
};

// Both stages and the check on a byte buffer, which is left unchanged.
in_place_memory_run run_in_place_in_memory(std::string_view image, const run_settings& settings);
