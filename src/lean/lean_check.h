// The lean path's output read back before it is renamed: the tool's own
// check of the appended section, then the lean reader over the input and
// the update together, finding the same tree with every title numbered as
// planned and every other key's bytes as before.
#pragma once

#include <string>

#include "lean/lean_writer.h"

// "" when the output reads back as planned; otherwise what failed.
std::string check_lean_update(const lean_file& input, const lean_outline& outline,
                              const numbering& numbers, const lean_update& update);
