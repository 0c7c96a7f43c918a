#include "reading/pdf_lexer.h"

#include <charconv>
#include <cstring>

#include "reading/find_bytes.h"

int64_t number_start(std::string_view text, int64_t pos) {
    int64_t start = pos;
    while (start > 0 && is_regular(text[static_cast<size_t>(start - 1)])) --start;
    bool zeros = true;
    for (int64_t i = start; i < pos; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (!is_digit(c) && !(i == start && (c == '+' || c == '-'))) return pos;
        zeros = zeros && c == '0';
    }
    return zeros ? start : -1;
}

int64_t skip_white(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    while (pos < size) {
        char c = text[static_cast<size_t>(pos)];
        if (is_pdf_white(c)) {
            ++pos;
        } else if (c == '%') {
            while (pos < size && text[static_cast<size_t>(pos)] != '\r' &&
                   text[static_cast<size_t>(pos)] != '\n')
                ++pos;
        } else {
            break;
        }
    }
    return pos;
}

bool parse_int64(std::string_view digits, int64_t* value) {
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || negative)) digits.remove_prefix(1);
    // from_chars takes no '+' and, for an unsigned type, no '-': after the
    // one sign, only digits are read.
    uint64_t magnitude = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, magnitude);
    if (digits.empty() || error != std::errc() || stop != end) return false;
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// The end of the literal string whose "(" is at `pos`, or -1 when it never closes.
static int64_t literal_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t depth = 0;
    for (int64_t i = pos; i < size; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i + 1;
        }
    }
    return -1;
}

static pdf_token classify_regular(std::string_view text, pdf_token token) {
    std::string_view word = token_text(text, token);
    char c = word[0];
    bool numeric = is_digit(c) || c == '+' || c == '-' || c == '.';
    if (!numeric) {
        token.kind = token_kind::keyword;
    } else if (parse_int64(word, &token.value)) {
        token.kind = token_kind::integer;
    } else {
        token.kind = token_kind::number;
    }
    return token;
}

static bool plain_token(std::string_view text, int64_t pos, pdf_token* token);

pdf_token next_token(std::string_view text, int64_t pos) {
    pdf_token token;
    if (plain_token(text, pos, &token)) return token;
    int64_t size = static_cast<int64_t>(text.size());
    pos = skip_white(text, pos);
    token.start = pos;
    token.end = pos;
    if (pos >= size) return token;
    char c = text[static_cast<size_t>(pos)];
    char c2 = pos + 1 < size ? text[static_cast<size_t>(pos + 1)] : '\0';
    if (c == '(') {
        int64_t end = literal_end(text, pos);
        token.kind = end < 0 ? token_kind::unterminated : token_kind::literal_string;
        token.end = end < 0 ? size : end;
    } else if (c == '<' && c2 == '<') {
        token.kind = token_kind::dict_open;
        token.end = pos + 2;
    } else if (c == '>' && c2 == '>') {
        token.kind = token_kind::dict_close;
        token.end = pos + 2;
    } else if (c == '<') {
        const void* close = std::memchr(text.data() + pos, '>', static_cast<size_t>(size - pos));
        token.kind = close ? token_kind::hex_string : token_kind::unterminated;
        token.end = close ? static_cast<const char*>(close) - text.data() + 1 : size;
    } else if (c == '[' || c == ']') {
        token.kind = c == '[' ? token_kind::array_open : token_kind::array_close;
        token.end = pos + 1;
    } else if (c == '/') {
        int64_t end = pos + 1;
        while (end < size && is_regular(text[static_cast<size_t>(end)])) ++end;
        token.kind = token_kind::name;
        token.end = end;
    } else if (is_regular(c)) {
        int64_t end = pos;
        while (end < size && is_regular(text[static_cast<size_t>(end)])) ++end;
        token.end = end;
        token = classify_regular(text, token);
    } else {
        token.kind = token_kind::other;
        token.end = pos + 1;
    }
    return token;
}

bool token_is(std::string_view text, const pdf_token& token, std::string_view word) {
    if (token.kind != token_kind::keyword && token.kind != token_kind::name) return false;
    std::string_view bytes = token_text(text, token);
    // endobj and stream are one length: their first bytes tell them apart
    // without the call of a compare.
    if (bytes.size() != word.size() || (!word.empty() && bytes[0] != word[0])) return false;
    return bytes == word;
}

int64_t read_reference(std::string_view text, int64_t pos, int64_t* number, int64_t* generation) {
    pdf_value value = read_value(text, pos);
    if (!value.reference) return -1;
    *number = value.number;
    *generation = value.generation;
    return value.end;
}

// The end of the array or dictionary whose opening token ends at `pos`.
static int64_t nested_end(std::string_view text, int64_t pos) {
    // Arrays and dictionaries nest; one counter serves both, as only their
    // extent matters here.
    int64_t depth = 1;
    while (depth > 0) {
        pdf_token token = next_token(text, pos);
        switch (token.kind) {
            case token_kind::end:
            case token_kind::unterminated: return -1;
            case token_kind::dict_open:
            case token_kind::array_open: ++depth; break;
            case token_kind::dict_close:
            case token_kind::array_close: --depth; break;
            default: break;
        }
        pos = token.end;
    }
    return pos;
}

pdf_value read_value(std::string_view text, int64_t pos) {
    pdf_value value;
    value.first = next_token(text, pos);
    const pdf_token& first = value.first;
    switch (first.kind) {
        case token_kind::end:
        case token_kind::unterminated:
        case token_kind::dict_close:
        case token_kind::array_close: return value;
        case token_kind::dict_open:
        case token_kind::array_open: value.end = nested_end(text, first.end); return value;
        case token_kind::integer: {
            value.end = first.end;
            pdf_token second = next_token(text, first.end);
            if (second.kind != token_kind::integer) return value;
            pdf_token r = next_token(text, second.end);
            if (!token_is(text, r, "R")) return value;
            value.reference = true;
            value.number = first.value;
            value.generation = second.value;
            value.end = r.end;
            return value;
        }
        default: value.end = first.end; return value;
    }
}

int64_t skip_value(std::string_view text, int64_t pos) { return read_value(text, pos).end; }

// The data's /Length is not trusted: a wrong one could land on an endstream
// far away, and what the pass sees would then hang on distant bytes.
int64_t stream_end(std::string_view text, int64_t data) {
    constexpr std::string_view keyword = "endstream";
    int64_t found = find_bytes(text, data, keyword);
    return found >= 0 ? found + static_cast<int64_t>(keyword.size())
                      : static_cast<int64_t>(text.size());
}

// The position of the first byte at or after `pos` that is not white space;
// -1 at a comment or the end of the view.
static int64_t skip_plain_white(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    while (pos < size && is_pdf_white(text[static_cast<size_t>(pos)])) ++pos;
    return pos < size && text[static_cast<size_t>(pos)] != '%' ? pos : -1;
}

static int64_t regular_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    while (pos < size && is_regular(text[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// The value of the decimal digits [pos, end), or -1 when there are others
// or too many to need no overflow check.
static int64_t plain_digits(std::string_view text, int64_t pos, int64_t end) {
    if (end - pos > 18) return -1;
    int64_t value = 0;
    for (int64_t i = pos; i < end; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The end of the array or dictionary whose opening token ends at `pos`,
// as nested_end finds it, when nothing but names, regular bytes, white
// space and brackets stand before it; -1 otherwise.
static int64_t plain_nested_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t depth = 1;
    for (int64_t i = pos; i < size; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (is_regular(c) || is_pdf_white(c) || c == '/') continue;
        bool doubled = i + 1 < size && text[static_cast<size_t>(i + 1)] == c;
        if (c == '[' || (c == '<' && doubled)) {
            ++depth;
        } else if (c == ']' || (c == '>' && doubled)) {
            --depth;
        } else {
            return -1;
        }
        if (c == '<' || c == '>') ++i;
        if (depth == 0) return i + 1;
    }
    return -1;
}

// The token at `pos` as the full reading below gives it, when it is a name,
// a run of regular bytes, a bracket or a double angle bracket after white
// space without comments; false for anything else.
static bool plain_token(std::string_view text, int64_t pos, pdf_token* token) {
    pos = skip_plain_white(text, pos);
    if (pos < 0) return false;
    int64_t size = static_cast<int64_t>(text.size());
    char c = text[static_cast<size_t>(pos)];
    if (c == '/') {
        *token = {token_kind::name, pos, regular_end(text, pos + 1), 0};
    } else if (c == '[' || c == ']') {
        *token = {c == '[' ? token_kind::array_open : token_kind::array_close, pos, pos + 1, 0};
    } else if (c == '<' || c == '>') {
        if (pos + 1 >= size || text[static_cast<size_t>(pos + 1)] != c) return false;
        *token = {c == '<' ? token_kind::dict_open : token_kind::dict_close, pos, pos + 2, 0};
    } else if (is_regular(c)) {
        int64_t end = regular_end(text, pos);
        int64_t number = plain_digits(text, pos, end);
        *token = {token_kind::integer, pos, end, number};
        if (number < 0) *token = classify_regular(text, {token_kind::end, pos, end, 0});
    } else {
        return false;
    }
    return true;
}

namespace {
enum class tail { reference, none, unsure };
}  // namespace

// What follows the integer that ends at `pos`: " G R" (then *generation
// and *end are set), something that is not, or what only the full reader
// can tell (a comment, a signed or long number, the end of the view).
static tail plain_reference_tail(std::string_view text, int64_t pos, int64_t* generation,
                                 int64_t* end) {
    pos = skip_plain_white(text, pos);
    if (pos < 0) return tail::unsure;
    char c = text[static_cast<size_t>(pos)];
    // Any token but an integer ends the value after the first number.
    if (!is_regular(c)) return tail::none;
    int64_t after = regular_end(text, pos);
    *generation = plain_digits(text, pos, after);
    if (*generation < 0) {
        bool numeric = is_digit(c) || c == '+' || c == '-' || c == '.';
        return numeric ? tail::unsure : tail::none;
    }
    int64_t r = skip_plain_white(text, after);
    if (r < 0) return tail::unsure;
    if (text[static_cast<size_t>(r)] != 'R' || regular_end(text, r) != r + 1) return tail::none;
    *end = r + 1;
    return tail::reference;
}

// The value that starts with the run of regular bytes at `pos`.
static bool plain_regular_value(std::string_view text, int64_t pos, pdf_value* value) {
    int64_t after = regular_end(text, pos);
    value->first.start = pos;
    value->first.end = after;
    value->end = after;
    int64_t number = plain_digits(text, pos, after);
    if (number < 0) {
        value->first = classify_regular(text, value->first);
        // A signed integer may begin a reference: the full reader's.
        return value->first.kind != token_kind::integer;
    }
    value->first.kind = token_kind::integer;
    value->first.value = number;
    int64_t generation = 0;
    int64_t end = 0;
    switch (plain_reference_tail(text, after, &generation, &end)) {
        case tail::unsure: return false;
        case tail::none: return true;
        case tail::reference: break;
    }
    value->reference = true;
    value->number = number;
    value->generation = generation;
    value->end = end;
    return true;
}

bool read_plain_value(std::string_view text, int64_t pos, pdf_value* value) {
    pos = skip_plain_white(text, pos);
    if (pos < 0) return false;
    *value = pdf_value{};
    char c = text[static_cast<size_t>(pos)];
    int64_t size = static_cast<int64_t>(text.size());
    bool doubled = pos + 1 < size && text[static_cast<size_t>(pos + 1)] == c;
    if (c == '/') {
        value->first = {token_kind::name, pos, regular_end(text, pos + 1), 0};
        value->end = value->first.end;
        return true;
    }
    if (c == '[' || (c == '<' && doubled)) {
        int64_t open_end = c == '[' ? pos + 1 : pos + 2;
        value->first = {c == '[' ? token_kind::array_open : token_kind::dict_open, pos, open_end,
                        0};
        value->end = plain_nested_end(text, open_end);
        return value->end >= 0;
    }
    return is_regular(c) && plain_regular_value(text, pos, value);
}

bool read_plain_key(std::string_view text, int64_t pos, pdf_token* token) {
    pos = skip_plain_white(text, pos);
    if (pos < 0) return false;
    int64_t size = static_cast<int64_t>(text.size());
    char c = text[static_cast<size_t>(pos)];
    if (c == '/') {
        *token = {token_kind::name, pos, regular_end(text, pos + 1), 0};
        return true;
    }
    if (c != '>' || pos + 1 >= size || text[static_cast<size_t>(pos + 1)] != '>') return false;
    *token = {token_kind::dict_close, pos, pos + 2, 0};
    return true;
}

bool read_plain_literal(std::string_view text, int64_t pos, pdf_value* value) {
    pos = skip_plain_white(text, pos);
    if (pos < 0 || text[static_cast<size_t>(pos)] != '(') return false;
    int64_t size = static_cast<int64_t>(text.size());
    int64_t i = pos + 1;
    auto first = i < size ? static_cast<unsigned char>(text[static_cast<size_t>(i)]) : 0;
    if (first == 0xFE || first == 0xFF) return false;
    for (; i < size; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (c == ')') break;
        if (c == '\\' || c == '(' || is_line_end(c)) return false;
    }
    if (i >= size) return false;
    *value = pdf_value{};
    value->first = {token_kind::literal_string, pos, i + 1, 0};
    value->end = i + 1;
    return true;
}
