#include "reading/object_header.h"

#include "reading/line_buffer.h"

bool begins_line(std::string_view text, int64_t pos) {
    while (pos > 0) {
        char c = text[static_cast<size_t>(pos - 1)];
        if (is_line_end(c)) return true;
        if (!is_inline_white(c)) return false;
        --pos;
    }
    return true;
}

// False when the line's first word cannot begin an integer, so the common
// line (a key, a value) is turned down without being tokenised. A comment or
// an empty line is left to the full reading.
static bool may_hold_header(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    while (pos < size && is_inline_white(text[static_cast<size_t>(pos)])) ++pos;
    if (pos >= size) return true;
    char c = text[static_cast<size_t>(pos)];
    if (is_line_end(c)) return true;
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '%';
}

// The end of the line at `pos`, as line_end finds it: a header's line is
// short, and a byte loop over it costs less than the calls of the search.
static int64_t header_line_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t stop = size - pos < 64 ? size : pos + 64;
    for (int64_t i = pos; i < stop; ++i)
        if (is_line_end(text[static_cast<size_t>(i)])) return i;
    return stop == size ? size : line_end(text, stop);
}

bool read_object_header(std::string_view text, int64_t pos, object_header* header, int64_t* after) {
    if (!may_hold_header(text, pos)) return false;
    int64_t limit = header_line_end(text, pos);
    pdf_token number = next_token(text, pos);
    if (number.kind != token_kind::integer || number.end > limit) return false;
    pdf_token generation = next_token(text, number.end);
    if (generation.kind != token_kind::integer || generation.end > limit) return false;
    pdf_token obj = next_token(text, generation.end);
    if (!token_is(text, obj, "obj") || obj.end > limit) return false;
    if (!begins_line(text, number.start)) return false;
    header->number = number.value;
    header->generation = generation.value;
    header->pos = number.start;
    *after = obj.end;
    return true;
}

bool starts_object_header(std::string_view text, const pdf_token& token) {
    object_header header;
    int64_t after = 0;
    return token.kind == token_kind::integer &&
           read_object_header(text, token.start, &header, &after) && header.pos == token.start;
}
