// The lean path: files in today's layouts numbered without the PDF
// library's object model. It declines whatever it does not expect, and the
// general path then reads the file from the start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "appending/update_run.h"
#include "base/file_password.h"
#include "lean/lean_outline.h"
#include "lean/read_ahead.h"
#include "numbering/numbering.h"

struct lean_settings {
    numbering_rules rules;
    file_password password;
    read_ahead_limits read_ahead;
};

struct lean_run {
    bool declined = true;  // the general path must read the file
    update_run run;        // when not declined: the run, as the update path gives it
    std::string fault;     // when declined at the read-back: what failed
    // When declined: why, a static phrase (see lean_decline.h); never null then.
    const char* why = nullptr;
};

// Reads, numbers, writes the update and reads the output back; declines
// (with nothing else set but why) at the first thing it does not expect, a
// failed read-back included.
lean_run run_lean(std::string_view image, const lean_settings& settings);

// The same signature answer the lean path gives, for a file not read yet;
// false in `*known` when the lean reader cannot tell. `ruled_out`, where
// given, may answer unsigned once the objects are counted.
bool lean_signed(std::string_view image, bool* known, const signature_ruled_out& ruled_out = {});
