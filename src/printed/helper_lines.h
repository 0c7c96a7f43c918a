// The page-text helper's line format, as both its ends read it: the helper
// its request (page_text/helper_request), the tool the reply
// (page_text_client). One item a line; a count after its key, "KEY N"; a
// string as its length, then its bytes and a line end. Each take_ fails
// for good, clearing `ok`, once anything is out of bounds.
#pragma once

#include <cstdint>
#include <string_view>

// The first line of a request and of a reply: the format and its version.
inline constexpr std::string_view page_text_magic = "number-bookmarks-page-text 1";

struct line_cursor {
    std::string_view rest;
    bool ok = true;
};

// The next line, without its line end; empty once the cursor failed.
std::string_view take_line(line_cursor& c);

// The next field of `line`, up to a space, taken off it.
std::string_view take_field(std::string_view& line);

// True when `text` is a decimal integer from `low` to `high`, into `*value`.
bool parse_integer(std::string_view text, int64_t low, int64_t high, int64_t* value);

// "KEY N", N from 0 to `high`, into `*value`; false (and the cursor failed) else.
bool take_keyed(line_cursor& c, std::string_view key, int64_t high, int64_t* value);

// The next `size` bytes and the line end after them, as a view into the text.
std::string_view take_bytes(line_cursor& c, size_t size);
