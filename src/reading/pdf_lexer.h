// PDF tokens, for the few places that read a dictionary rather than a line:
// outline objects, cross-reference sections, trailers and the linearization
// dictionary. A token never runs past the end of the view.
#pragma once

#include <cstdint>
#include <string_view>

#include "reading/byte_class.h"
#include "reading/byte_span.h"

enum class token_kind {
    end,      // no token before the end of the view
    integer,  // optional sign and decimal digits that fit in 64 bits
    number,   // any other number (a real, or an integer too large)
    name,     // /Name
    literal_string,
    hex_string,
    unterminated,  // a string that runs to the end of the view
    dict_open,
    dict_close,
    array_open,
    array_close,
    keyword,  // a run of regular bytes: obj, endobj, R, n, true ...
    other,    // a stray delimiter such as ) { }
};

struct pdf_token {
    token_kind kind = token_kind::end;
    int64_t start = 0;  // first byte
    int64_t end = 0;    // just after the last byte
    int64_t value = 0;  // for integers
};

// The position of the first byte at or after `pos` that is neither white
// space nor part of a comment.
int64_t skip_white(std::string_view text, int64_t pos);

// The token that starts at or after `pos`.
pdf_token next_token(std::string_view text, int64_t pos);

// Where the number that `pos` may stand inside begins, from the bytes just
// before it back to white space or a delimiter: `pos` when they are no
// number's digits; their first when they are zeros, which leave the value
// as it is ("6" within "06"); -1 when they make another number ("1 0 obj"
// within "71 0 obj", or after a sign).
int64_t number_start(std::string_view text, int64_t pos);

// True when `token` is the keyword or name spelled `word`.
bool token_is(std::string_view text, const pdf_token& token, std::string_view word);

// The bytes of `token`.
inline std::string_view token_text(std::string_view text, const pdf_token& token) {
    return slice(text, token.start, token.end);
}

// Reads decimal digits with an optional sign from `digits` (the whole view);
// false when it is not such a number or does not fit in 64 bits.
bool parse_int64(std::string_view digits, int64_t* value);

// One whole value: a reference N G R, an array or a dictionary with
// everything nested in it, or a single token.
struct pdf_value {
    pdf_token first;         // its first token
    int64_t end = -1;        // just after it; -1 when it is not a whole value
    bool reference = false;  // N G R, with these numbers:
    int64_t number = 0;
    int64_t generation = 0;
};

// The value starting at `pos`; its end is -1 when it does not end before the
// view does or does not start with a value.
pdf_value read_value(std::string_view text, int64_t pos);

// The fast paths of the outline's one-key lines: what read_value and
// next_token would give, when what stands at `pos` is plainly simple (no
// comment, string, lone < or >, brace or end of the view on the way); false,
// with nothing read, for anything else, which is then the full reader's.
bool read_plain_value(std::string_view text, int64_t pos, pdf_value* value);

// A name or ">>", as next_token reads it; false for anything else (see above).
bool read_plain_key(std::string_view text, int64_t pos, pdf_token* token);

// A literal string without escapes, parentheses or line ends inside, whose
// first byte is neither FE nor FF (a raw UTF-16 mark), as read_value reads
// it; false for anything else (see above).
bool read_plain_literal(std::string_view text, int64_t pos, pdf_value* value);

// The end of the value starting at `pos`, or -1 (see read_value).
int64_t skip_value(std::string_view text, int64_t pos);

// When the tokens at `pos` read N G R, stores N and G and returns the position
// after R; otherwise returns -1.
int64_t read_reference(std::string_view text, int64_t pos, int64_t* number, int64_t* generation);

// The position after the first endstream keyword at or after `data`, where
// stream data starts; the size of `text` when there is none.
int64_t stream_end(std::string_view text, int64_t data);
