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
    bool sync = false;  // written to the disk before it is closed
};

// Creates the temporary file for `target`, with the mode a new file would
// get. False when the target may not be written or the file cannot be made.
bool open_output(const std::string& target, output_file* file);

// Gives the temporary file the owner, group and permission bits of the file
// `original` replaces, as far as the process may (the owner first, since
// changing it clears set-ID bits), and has it synced before its rename.
// False when the permission bits cannot be set.
bool keep_attributes_of(const std::string& original, output_file* file);

// Writes the plan, flushes and closes; false on any failure.
bool write_output(output_file* file, const output_plan& plan, std::string_view image);

// Renames the temporary file over the target; false on failure.
bool commit_output(output_file* file);

// Removes the temporary file, if any.
void discard_output(output_file* file);

// True when `name` exists and is the file with this device and inode.
bool is_same_file(const std::string& name, uint64_t device, uint64_t inode);
