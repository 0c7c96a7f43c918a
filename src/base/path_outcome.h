// What a path reports of the file it took, as the fronts word it: filled by
// the path that ran and carried whole to the fronts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run_status.h"

struct path_outcome {
    run_status status = run_status::ok;
    // When refused: the reason as one printable line (on the update path the
    // tool's words first and the library's own after them: "...; the PDF
    // library says: ...").
    std::string reason;
    std::vector<std::string> warnings;  // the path's diagnostics, each without "WARNING: "
    int64_t numbered = 0;               // titles numbered
    bool is_signed = false;  // the file holds a signature (field or /ByteRange in any revision)
    bool needs_password = false;  // refused: no password given, or none given, opened it
    // refused: the PDF library could not open the file (no password would):
    // it found no cross-references and no trailer it could rebuild them from.
    bool unopened = false;
    // The input was damaged: the update's section lists every object where
    // the library found it, so that the output reads without repair.
    bool repaired = false;
    bool lean = false;  // the update path's fast reader numbered the file, not the library
    // Where the library read the file: why the fast reader declined it, a
    // static phrase of its own (never a title or the password); null otherwise.
    const char* lean_declined = nullptr;
};
