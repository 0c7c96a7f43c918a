// The console dialogue's run: the banner, the file's name, the three
// questions, then the file numbered and its progress told in fixed lines.
#pragma once

#include <cstdio>

#include "base/run_status.h"

// Asks on `in` and `out` and numbers the file; how the run ended.
run_status run_dialogue(std::FILE* in, std::FILE* out);
