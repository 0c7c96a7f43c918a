// The lean path against the general one on one file: what each reads, and
// how each one's output reads back in the library.
#pragma once

#include <string>
#include <string_view>

#include "lean/read_ahead.h"
#include "update/update_job.h"

struct lean_comparison {
    bool accepted = false;      // the lean path numbered the file
    const char* why = nullptr;  // where it declined: why (see lean_decline.h)
    std::string fault;          // "" when both agree
};

// Runs both paths on `image`. Where the lean path accepts the file, the
// library must read the same outline (links, counts, titles' bytes), and
// both outputs must read back in the library with the same outline.
// With `limits`, the lean walk reads items ahead as they say.
lean_comparison compare_lean(std::string_view image, const update_settings& settings,
                             const read_ahead_limits& limits = {});

// "" when the two models hold the same tree, counts and titles' bytes.
std::string compare_models(const outline_model& a, const outline_model& b);
