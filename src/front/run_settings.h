// The three answers that, with the file name, are the run's whole configuration.
#pragma once

#include <cstdint>

#include "numbering/numbering.h"

struct run_settings {
    bool close_all = true;   // every bookmark is written closed
    int32_t skip_count = 0;  // leading bookmarks, in tree order, left unnumbered
    int32_t last_decimal = no_annexes_last_decimal;  // the top-level bookmark after this one is "A"
};
