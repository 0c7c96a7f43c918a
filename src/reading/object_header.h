// Object headers "N G obj": where the line pass and the outline region both
// see an object begin. A header counts only at the start of a line.
#pragma once

#include <cstdint>
#include <string_view>

#include "reading/pdf_lexer.h"

struct object_header {
    int64_t number = 0;
    int64_t generation = 0;
    int64_t pos = 0;
};

// True when only white space inside the line stands between the start of
// the line and `pos`.
bool begins_line(std::string_view text, int64_t pos);

// True when the tokens at `pos` read N G obj within the line and N begins
// it; stores them, and in *after the position after obj.
bool read_object_header(std::string_view text, int64_t pos, object_header* header, int64_t* after);

// True when `token` is the object number of such a header.
bool starts_object_header(std::string_view text, const pdf_token& token);
