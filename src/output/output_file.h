// Writing the output safely: into a temporary file beside the target, which
// replaces the target by a rename only once it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/output_plan.h"

struct output_file {
    std::string target;
    std::string temporary;  // empty once renamed or removed
    int fd = -1;
};

// Creates the temporary file for `target`, with the mode a new file would
// get. False when the target may not be written or the file cannot be made.
bool open_output(const std::string& target, output_file* file);

// Writes the plan, flushes and closes; false on any failure.
bool write_output(output_file* file, const output_plan& plan, std::string_view image);

// Renames the temporary file over the target; false on failure.
bool commit_output(output_file* file);

// Removes the temporary file, if any.
void discard_output(output_file* file);

// True when `name` exists and is the file with this device and inode.
bool is_same_file(const std::string& name, uint64_t device, uint64_t inode);
