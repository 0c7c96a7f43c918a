// The update writer: the incremental update that carries the numbered
// outline items, to be appended to the input's bytes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/numbering.h"
#include "reading/outline_model.h"
#include "reading/run_status.h"
#include "update/general_reader.h"

struct update_text {
    std::string appended;
    int64_t numbered = 0;   // titles given a number
    int64_t rewritten = 0;  // objects written again
};

// Writes every item whose title or /Count changes as an object of its own
// number and generation, then a cross-reference section of the kind the
// file ends with, its trailer, startxref and %%EOF. Returns ok, refused
// (with the reason in `messages`) or out_of_memory.
run_status write_update(std::string_view image, general_document* document,
                        const outline_model& model, const numbering& numbers, update_text* result,
                        std::string* messages);
