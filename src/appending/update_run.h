// What either update path is asked and what it gives back: the settings
// and the run, the same for the fast reader and for the library's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_password.h"
#include "base/path_outcome.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

struct update_settings {
    numbering_rules rules;
    std::string name = "input";  // the file's own name, as the library's messages give it
    file_password password;      // opens the file as its user or owner password
};

struct update_run {
    path_outcome outcome;   // what the fronts word, carried to them whole
    std::string messages;   // diagnostics and the refusal reason, one line each, ending in '\n'
    std::string appended;   // the incremental update: the output is the input's bytes, then these
    int64_t rewritten = 0;  // outline objects written again in the update
    // The outline as read and as numbered, for a preview or a check of the
    // titles before the update is written.
    outline_model model;
    numbering numbers;
};
