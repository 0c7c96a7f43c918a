// The numbers a document prints before its headings, for its bookmarks:
// the destinations, the page text from the helper program, the matcher, and
// the rule for titles that already begin with a number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_password.h"
#include "base/run_status.h"
#include "numbering/numbering.h"
#include "printed/heading_match.h"

struct as_printed_request {
    std::string input_path;  // the file, for the helper to read
    std::string_view image;  // its bytes, as loaded
    file_password password;
};

// What became of one bookmark, the outline in tree order.
enum class printed_state : uint8_t {
    to_number,  // its heading prints a number the title lacks
    already,    // the title begins with the number its heading prints
    left,       // no number taken: see `why` and `reason`
};

struct printed_bookmark {
    int64_t object_number = 0;
    int64_t generation = 0;
    int32_t parent = -1;
    int32_t page = -1;  // 0-based; -1: none
    std::string title;  // UTF-8
    printed_state state = printed_state::left;
    printed_why why = printed_why::no_number;
    std::string reason;     // left: why, in words
    printed_number number;  // to_number, already: as printed
    // The number the title begins with, other than its printed one, with the
    // white space after it; empty when none.
    std::string old_number;
    int64_t old_length = 0;    // its bytes in the UTF-8 title
    bool same_number = false;  // that number is the printed one in another form ("I", "Part I")
};

struct as_printed_result {
    run_status status = run_status::ok;  // not ok: the file could not be read (see reason)
    std::string reason;
    bool needs_password = false;
    bool text_available = true;  // false: the page text could not be had (see text_reason)
    std::string text_reason;
    int32_t pages_read = 0;
    std::vector<printed_bookmark> bookmarks;
    std::shared_ptr<printed_numbers> table;  // the bookmarks to number
};

as_printed_result find_printed_numbers(const as_printed_request& request);

// The length of the number `title` begins with, with its trailing ':', '.' or
// ')' and the white space after it: a dotted decimal number always, a roman
// numeral or a capital letter (with decimal parts after it) where `kind`
// says the heading prints one. 0 when it begins with none.
int64_t leading_printed_number(std::string_view title, number_kind kind);

// The reason of a bookmark left, in the words --list prints.
const char* printed_why_text(printed_why why);
