// What either update path is asked and what it gives back: the settings
// and the run, the same for the fast reader and for the library's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_password.h"
#include "base/run_status.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

struct update_settings {
    numbering_rules rules;
    std::string name = "input";  // the file's own name, as the library's messages give it
    file_password password;      // opens the file as its user or owner password
};

struct update_run {
    run_status status = run_status::ok;
    std::string messages;    // diagnostics and the refusal reason, one line each, ending in '\n'
    std::string appended;    // the incremental update: the output is the input's bytes, then these
    int64_t numbered = 0;    // titles numbered
    bool is_signed = false;  // the file holds a signature (field or /ByteRange in any revision)
    bool needs_password = false;  // refused: no password given, or none given, opened it
    // refused: the PDF library could not open the file (no password would):
    // it found no cross-references and no trailer it could rebuild them from.
    bool unopened = false;
    int64_t rewritten = 0;  // outline objects written again in the update
    // The input was damaged: the update's section lists every object where
    // the library found it, so that the output reads without repair.
    bool repaired = false;
    // When refused: the reason as one printable line, the tool's words first
    // and the library's own after them ("...; the PDF library says: ...").
    std::string reason;
    std::vector<std::string> warnings;  // the diagnostics among the messages, as data
    bool lean = false;  // the lean path numbered the file (src/lean/), not the library
    // Where the library read the file: why the lean path declined it, a
    // static phrase of its own (never a title or the password); null otherwise.
    const char* lean_declined = nullptr;
    // The outline as read and as numbered, for a preview or a check of the
    // titles before the update is written.
    outline_model model;
    numbering numbers;
};
