// The update writer: the incremental update that carries the numbered
// outline items, to be appended to the input's bytes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appending/planned_changes.h"
#include "appending/section_check.h"
#include "base/run_status.h"
#include "library/general_reader.h"
#include "numbering/numbering.h"
#include "reading/outline_model.h"

// The input as the update is laid on it.
struct update_basis {
    std::string_view image;
    int64_t header = 0;      // where %PDF- stands: offsets count from there
    chain_report chain;      // the tool's own walk of its sections
    file_password password;  // the one that opened the file, to read the output back with
};

struct update_text {
    std::string appended;
    int64_t numbered = 0;   // titles given a number
    int64_t rewritten = 0;  // objects written again
    bool repaired = false;  // the section lists every object anew, where the library found it
    std::vector<item_change> changes;  // by item index
    section_expectation section;       // what the appended section must say
};

// Writes every item whose title or /Count changes as an object of its own
// number and generation, then a cross-reference section, its trailer,
// startxref and %%EOF: where the input's sections hold and the library read
// them as they are, one of the kind the file ends with (a stream only from
// PDF 1.5 on) whose /Prev is the last; where the library had to repair the
// file, one that lists every object where it found them, with no /Prev.
// Returns ok, refused (with the reason in `messages`: an item the library
// could only guess at, a number out of range, a repair that cannot be
// written) or out_of_memory.
run_status write_update(const update_basis& basis, general_document* document,
                        const outline_model& model, const numbering& numbers, update_text* result,
                        message_log* messages);
