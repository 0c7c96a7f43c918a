// Finding each bookmark's title on its page and the number printed before it.
// (A stand-in until the matcher lands: same names, simplest rules.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printed/page_text.h"

enum class printed_why : uint8_t {
    numbered,
    no_destination,
    not_on_page,
    no_number,
    did_not_fit,
    printed_twice,
    text_unavailable,
    other_script_digits,
};
enum class number_kind : uint8_t { none, decimal, letter, roman };

struct bookmark_target {       // one bookmark, the outline in tree order (pre-order)
    int32_t parent = -1;       // index in the same vector; -1 for top level
    int32_t page = -1;         // 0-based; -1: no destination (or URI, remote file)
    bool has_top = false;
    double top = 0;            // already in the words' space (to_text_space_top)
    std::string folded_title;  // as the helper folded it
};
struct printed_number {
    std::string text;  // as printed, trailing ':' '.' or dash dropped
    number_kind kind = number_kind::none;
    std::vector<int64_t> parts;
    bool same_line = false;  // before the title on its line, or on the line above
};
struct printed_match {
    printed_why why = printed_why::no_number;
    printed_number number;  // when why == numbered
};

std::vector<printed_match> match_printed(const std::vector<bookmark_target>& targets,
                                         const std::vector<page_words>& pages);
