// Numbering one file for the command line: the choice of path, the output
// and the lines that tell how it went.
#pragma once

#include <cstddef>
#include <string>

#include "front/command_line.h"
#include "numbering/numbering.h"
#include "reading/run_status.h"

// Where main's signal handler finds the temporary output to remove.
struct file_hooks {
    char* temporary_path = nullptr;
    size_t temporary_size = 0;
};

struct file_report {
    bool done = false;  // the file was numbered, or listed
    std::string out;    // for standard output
    std::string err;    // for standard error: whole lines
};

enum class number_path { in_place, update };

// In place where the in-place reader read the file (`in_place_read` ok) and
// it holds no signature; by an appended update everywhere else, and always
// with `append`.
number_path choose_path(bool append, bool is_signed, run_status in_place_read);

// The numbering rules the options ask for.
numbering_rules rules_for(const command_options& options);

// Numbers (or with --list lists) the file `name` as `options` say.
file_report run_file(const command_options& options, const std::string& name,
                     const file_hooks& hooks);
