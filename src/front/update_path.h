// The way into numbering by an appended incremental update, for files the
// in-place rewrite cannot take. The command line calls only these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/number_outline.h"
#include "reading/run_status.h"

struct update_outcome {
    run_status status = run_status::ok;
    std::string messages;  // the log of the run: "WARNING: ..." and "Error - ..." lines
    std::string appended;  // the bytes to append to the file
    int64_t numbered = 0;  // titles given a number
    bool is_signed = false;
    outline_model model;  // the outline as the general reader read it
    numbering numbers;    // and as it is numbered
};

// Numbers the outline of `image` by an update appended to it, by `rules`
// (every scheme of the command line is in them).
update_outcome number_by_update(std::string_view image, bool close_all,
                                const numbering_rules& rules);

// True when the file carries a digital signature, which a rewrite would break.
bool file_is_signed(std::string_view image);
