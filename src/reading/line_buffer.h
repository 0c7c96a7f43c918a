// Lines of the image. A carriage return or a zero byte ends a line; a line
// feed is an ordinary byte, so after a CR LF the next line begins with 0x0A.
// The view is never copied: positions are byte offsets into the image.
#pragma once

#include <cstdint>
#include <string_view>

#include "reading/byte_class.h"
#include "reading/byte_span.h"

// The position of the byte that ends the line holding `pos`, or the size of
// `text` when the last line has no terminator.
int64_t line_end(std::string_view text, int64_t pos);

// The position just after the byte that ends the line at `pos`; on a line end
// byte itself that is pos + 1. Never more than the size of `text`.
int64_t next_line(std::string_view text, int64_t pos);

// The line starting at `pos`, without its terminator.
inline std::string_view line_at(std::string_view text, int64_t pos) {
    return slice(text, pos, line_end(text, pos));
}

// True when `line` begins with `word`, after any spaces, tabs and line feeds,
// and `word` is followed by the end of the line, white space or a delimiter
// that opens a value (trailer<<, startxref%...).
bool first_word_is(std::string_view line, std::string_view word);

// The line with leading and trailing white space removed.
std::string_view trim_white(std::string_view line);
