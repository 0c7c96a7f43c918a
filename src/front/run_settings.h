// The three answers that, with the file name, are the run's whole configuration.
#pragma once

#include <cstdint>

#include "numbering/numbering.h"

struct run_settings {
    bool close_all = true;   // every bookmark is written closed
    int32_t skip_count = 0;  // leading bookmarks, in tree order, left unnumbered
    int32_t last_decimal = no_annexes_last_decimal;  // the top-level bookmark after this one is "A"
};

// The numbering the answers ask for. Beside the command line's options the
// dialogue has its own rules: an annex answer of 0 means none, letters stop
// before Z, and titles that look numbered already are numbered again.
inline numbering_rules dialogue_rules(const run_settings& settings) {
    numbering_rules rules;
    rules.skip_count = settings.skip_count;
    rules.last_decimal = settings.last_decimal;
    rules.close_all = settings.close_all;
    // The dialogue's answer closes by the counts as read (see written_count).
    rules.closing = close_rule::negate_as_read;
    return rules;
}
