// Fitting printed numbers to the outline, so that a page number, a figure
// label or a list item read as a heading's number does not pass.
#pragma once

#include <cstdint>
#include <vector>

#include "printed/printed_number.h"

struct fit_entry {
    int32_t parent = -1;  // index in the same vector, before this one; -1 for top level
    bool has_number = false;
    number_kind kind = number_kind::none;
    std::vector<int64_t> parts;
    bool letter_or_roman = false;  // I, V, X, C: parts is the roman reading
    std::vector<int64_t> letter_parts;
};

enum class fit_outcome : uint8_t { no_number, did_not_fit, kept, kept_as_letter };

// A number of two or more parts must begin with its parent's kept number (of
// the same kind) where the parent has one; within one kind, siblings' numbers
// rise strictly (gaps allowed), and the longest rising run of each kind is
// kept. A letter-or-roman takes the reading that fits its siblings.
std::vector<fit_outcome> fit_numbers(const std::vector<fit_entry>& entries);
