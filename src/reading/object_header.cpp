#include "reading/object_header.h"

#include "reading/byte_class.h"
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
    return is_digit(c) || c == '+' || c == '-' || c == '%';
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

// The end of the run of digits at `pos` when it is one of 1 to 18 digits,
// which no sign, overflow or other regular byte makes more than a number,
// with its value in *value; -1 otherwise.
static int64_t plain_number_end(std::string_view text, int64_t pos, int64_t* value) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t end = pos;
    uint64_t number = 0;  // unsigned: a 19th digit is read, then refused
    for (; end < size && end - pos <= 18; ++end) {
        char c = text[static_cast<size_t>(end)];
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (end == pos || end - pos > 18) return -1;
    if (end < size && is_regular(text[static_cast<size_t>(end)])) return -1;
    *value = static_cast<int64_t>(number);
    return end;
}

static int64_t skip_inline_white(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    while (pos < size && is_inline_white(text[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// The header as the tokens read it, when it is written plainly: digits,
// white space, digits, white space, obj, with no line end, comment or sign
// on the way. False, with nothing read, for anything else.
static bool read_plain_header(std::string_view text, int64_t pos, object_header* header,
                              int64_t* after) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t start = skip_inline_white(text, pos);
    int64_t number = 0;
    int64_t generation = 0;
    int64_t number_end = plain_number_end(text, start, &number);
    if (number_end < 0) return false;
    int64_t second = skip_inline_white(text, number_end);
    int64_t generation_end = plain_number_end(text, second, &generation);
    if (second == number_end || generation_end < 0) return false;
    int64_t obj = skip_inline_white(text, generation_end);
    if (obj == generation_end || size - obj < 3 ||
        text.substr(static_cast<size_t>(obj), 3) != "obj")
        return false;
    if (obj + 3 < size && is_regular(text[static_cast<size_t>(obj + 3)])) return false;
    if (!begins_line(text, start)) return false;
    *header = {number, generation, start};
    *after = obj + 3;
    return true;
}

bool read_object_header(std::string_view text, int64_t pos, object_header* header, int64_t* after) {
    if (!may_hold_header(text, pos)) return false;
    object_header plain;
    int64_t plain_after = 0;
    if (read_plain_header(text, pos, &plain, &plain_after)) {
        *header = plain;
        *after = plain_after;
        return true;
    }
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
