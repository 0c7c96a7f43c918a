// The dialogue's fixed lines, worded in this one place from what the paths
// report: the in-place stages' events (message_log.h) and the update path's
// steps. The printing takes no memory, so that the out-of-memory handler
// can tell the lines of a run cut short.
#pragma once

#include <cstdio>
#include <string>

#include "base/message_log.h"

// The line that tells `step`; `number` as log_event's.
std::string step_line(run_step step, int64_t number = 0);

// Writes the lines of the events in `log` to `out`, allocating nothing.
void print_in_place_lines(const message_log& log, std::FILE* out);

// The same lines as a string.
std::string in_place_lines(const message_log& log);
