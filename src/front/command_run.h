// The command line's run: every file named is numbered in turn, with one
// line a file on standard output or standard error.
#pragma once

#include <string>
#include <vector>

#include "front/command_line.h"
#include "numbering/number_outline.h"

// The numbering rules the options ask for.
numbering_rules rules_for(const command_options& options);

// Runs the command line `args` (the arguments after the program's name).
// 0 when each file was numbered (or listed), 1 when any was not, 2 for a
// usage error; never 255, which would stop xargs.
int run_command_line(const std::vector<std::string>& args);
