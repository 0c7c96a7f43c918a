#include "lean/lean_values.h"

#include <cstdint>
#include <cstring>

#include "lean/lean_decline.h"
#include "reading/byte_class.h"
#include "reading/pdf_string.h"

// The keys the walk reads: spelled otherwise (with # escapes), a reader
// would take them for these where the walk would not.
static bool is_walk_key(std::string_view decoded) {
    for (const char* key : {"/First", "/Next", "/Count", "/Title", "/Outlines", "/Root", "/Size",
                            "/Prev", "/Encrypt", "/ID", "/Version", "/AcroForm", "/Fields", "/Kids",
                            "/FT", "/ByteRange", "/Last", "/Parent"})
        if (decoded == key) return true;
    return false;
}

static int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static std::string decoded_name(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '#' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 &&
            hex_value(name[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2]));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// A name of printable ASCII whose every # begins an escape of two hex
// digits, none of them #00: readers take a NUL in a name only as damage.
static bool plain_name(std::string_view name) {
    // Other bytes are written as escapes; readers take them otherwise.
    for (char c : name.substr(1)) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    }
    for (size_t at = name.find('#'); at != std::string_view::npos; at = name.find('#', at + 1)) {
        if (at + 2 >= name.size() || hex_value(name[at + 1]) < 0 || hex_value(name[at + 2]) < 0 ||
            (name[at + 1] == '0' && name[at + 2] == '0'))
            return false;
    }
    return true;
}

// A real as readers take it: a sign, digits with one point among them.
// The lexer calls any run that begins so a number ("6Q", "2\xDB"), and an
// integer past 64 bits, which the library refuses to read: no point, no real.
static bool plain_real(std::string_view word) {
    size_t i = word.size() > 0 && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    bool point = false, digit = false;
    for (; i < word.size(); ++i) {
        if (is_digit(word[i])) {
            digit = true;
        } else if (word[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit && point;
}

// A key the general path takes for one its library made up in a damaged
// dictionary, and refuses.
static bool made_up_name(std::string_view name) { return name.rfind("/QPDFFake", 0) == 0; }

// Hex digits and white space alone.
static bool plain_hex(std::string_view body) {
    for (char c : body)
        if (hex_value(c) < 0 && !is_pdf_white(c)) return false;
    return true;
}

// Only white space and comments, without a NUL, between `from` and `to`.
static bool clean_gap(std::string_view text, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i)
        if (text[static_cast<size_t>(i)] == '\0') return false;
    return true;
}

// A reference whose numbers the library holds as they stand: one past
// 32 bits it reads as another (the highest it holds), with a warning that
// names no object, and the general path takes the file for a repaired one.
static bool int_reference(int64_t number, int64_t generation) {
    return number >= INT32_MIN && number <= INT32_MAX && generation >= INT32_MIN &&
           generation <= INT32_MAX;
}

// The end of the one plain value at `pos` (numbers, names, strings,
// references, true, false, null, in arrays and dictionaries that nest as
// they should), read in one pass; -1 when it is not one. `*first` is its
// first token.
static int64_t plain_value_end(std::string_view text, int64_t pos, pdf_token* first,
                               std::vector<value_ref>* references) {
    // The open brackets, one bit each (1 for a dictionary): deeper nesting
    // than this is the general reader's.
    uint64_t open = 0;
    // Likewise, for a dictionary: 1 while its next token must be a key.
    uint64_t wants_key = 0;
    int depth = 0;
    // The last two integers in a row, for the R after them.
    int64_t number = -1, generation = -1;
    for (bool started = false;;) {
        pdf_token t = next_token(text, pos);
        if (!clean_gap(text, pos, t.start)) return -1;
        if (!started) *first = t;
        started = true;
        if (depth > 0 && (open & 1) == 1) {
            bool key = (wants_key & 1) == 1;
            if (t.kind == token_kind::dict_close
                    ? !key
                    : key && (t.kind != token_kind::name || made_up_name(token_text(text, t))))
                return -1;
            if (t.kind != token_kind::dict_close) wants_key ^= 1;
            // A reference as a dictionary's value: its three tokens one value.
            pdf_token second =
                t.kind == token_kind::integer && !key ? next_token(text, t.end) : pdf_token{};
            pdf_token r =
                second.kind == token_kind::integer ? next_token(text, second.end) : pdf_token{};
            if (token_is(text, r, "R")) {
                if (!int_reference(t.value, second.value)) return -1;
                if (references) references->push_back({t.value, second.value});
                pos = r.end;
                number = generation = -1;
                continue;
            }
        }
        bool integer = t.kind == token_kind::integer;
        if (token_is(text, t, "R")) {
            // R stands only after two integers.
            if (number < 0 || generation < 0 || !int_reference(number, generation)) return -1;
            if (references) references->push_back({number, generation});
        }
        number = integer ? generation : -1;
        generation = integer ? t.value : -1;
        switch (t.kind) {
            case token_kind::name:
                if (!plain_name(token_text(text, t))) return -1;
                break;
            case token_kind::number:
                if (!plain_real(token_text(text, t))) return -1;
                break;
            case token_kind::integer:
            case token_kind::literal_string: break;
            case token_kind::hex_string:
                if (!plain_hex(slice(text, t.start + 1, t.end - 1))) return -1;
                break;
            case token_kind::keyword:
                if (!token_is(text, t, "R") && !token_is(text, t, "true") &&
                    !token_is(text, t, "false") && !token_is(text, t, "null"))
                    return -1;
                break;
            case token_kind::dict_open:
            case token_kind::array_open:
                if (depth == 64) return -1;
                open = (open << 1) | (t.kind == token_kind::dict_open ? 1 : 0);
                wants_key = (wants_key << 1) | (t.kind == token_kind::dict_open ? 1 : 0);
                ++depth;
                break;
            case token_kind::dict_close:
            case token_kind::array_close:
                if (depth == 0 || ((open & 1) == 1) != (t.kind == token_kind::dict_close))
                    return -1;
                open >>= 1;
                wants_key >>= 1;
                --depth;
                break;
            default: return -1;
        }
        pos = t.end;
        if (depth == 0) break;
    }
    // A reference: two integers and R.
    if (first->kind == token_kind::integer) {
        pdf_token second = next_token(text, pos);
        pdf_token r = next_token(text, second.end);
        if (second.kind == token_kind::integer && token_is(text, r, "R")) {
            if (!int_reference(first->value, second.value)) return -1;
            if (references) references->push_back({first->value, second.value});
            return r.end;
        }
    }
    return pos;
}

bool dictionary_pairs(std::string_view text, std::vector<dict_pair>* pairs,
                      std::vector<value_ref>* references) {
    pairs->clear();
    if (references) references->clear();
    pdf_token open = next_token(text, 0);
    if (open.kind != token_kind::dict_open) return decline_because("a dictionary does not read");
    for (int64_t pos = open.end;;) {
        pdf_token name = next_token(text, pos);
        if (!clean_gap(text, pos, name.start))
            return decline_because("a NUL byte between a dictionary's tokens");
        if (name.kind == token_kind::dict_close) {
            return next_token(text, name.end).kind == token_kind::end ||
                   decline_because("more after a dictionary than its object holds");
        }
        if (name.kind != token_kind::name || !plain_name(token_text(text, name)) ||
            made_up_name(token_text(text, name)))
            return decline_because("a dictionary key that is no plain name");
        pdf_token first;
        int64_t end = plain_value_end(text, name.end, &first, references);
        // R stands only in a reference.
        if (end < 0 || token_is(text, first, "R"))
            return decline_because("a value that holds more than plain tokens");
        std::string_view spelled = token_text(text, name);
        if (spelled.find('#') != std::string_view::npos && is_walk_key(decoded_name(spelled)))
            return decline_because("a key the walk reads spelled with # escapes");
        for (const dict_pair& pair : *pairs) {
            std::string_view other = pair_name(text, pair);
            if (other.size() == spelled.size() && other.back() == spelled.back() &&
                other == spelled)
                return decline_because("a key that stands twice in a dictionary");
        }
        pairs->push_back({name.start, name.end, first.start, end});
        pos = end;
    }
}

bool decode_string_token(std::string_view text, const pdf_token& token, std::string* out) {
    std::string_view body = slice(text, token.start + 1, token.end - 1);
    if (token.kind == token_kind::hex_string) {
        if (!plain_hex(body)) return decline_because("a hex string with a byte that is no digit");
        *out = decode_hex(body);
        return true;
    }
    if (token.kind != token_kind::literal_string) return decline_because("a string does not read");
    // decode_literal takes a raw FE FF (or FF FE) at the start as the
    // in-place path's writers mean it; a reader resolves escapes there too,
    // as after a byte put in front.
    auto first = static_cast<unsigned char>(body.empty() ? 0 : body[0]);
    if (body.size() < 2 || (first != 0xFE && first != 0xFF)) {
        *out = decode_literal(body);
        return true;
    }
    std::string marked = "x";
    marked += body;
    *out = decode_literal(marked).substr(1);
    return true;
}

bool has_reference(std::string_view text) {
    for (int64_t pos = 0;;) {
        pdf_token t = next_token(text, pos);
        if (t.kind == token_kind::end) return false;
        if (token_is(text, t, "R")) return true;
        pos = t.end;
    }
}

bool string_text(std::string_view bytes, crypt_method method, const std::string& key,
                 std::string* out) {
    if (method != crypt_method::none) {
        std::string encrypted;
        if (!encrypt_bytes(method, key, bytes, &encrypted)) return false;
        *out += hex_string_text(encrypted);
        return true;
    }
    for (char c : bytes) {
        if (c < 0x20 || c > 0x7E) {
            *out += hex_string_text(bytes);
            return true;
        }
    }
    *out += '(';
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') *out += '\\';
        *out += c;
    }
    *out += ')';
    return true;
}

// Appends `text` with each string passed through `change`.
template <typename change_string>
static bool transcode(std::string_view text, std::string* out, change_string change) {
    int64_t copied = 0;
    for (int64_t pos = 0;;) {
        pdf_token t = next_token(text, pos);
        if (t.kind == token_kind::end) break;
        if (t.kind == token_kind::literal_string || t.kind == token_kind::hex_string) {
            *out += slice(text, copied, t.start);
            std::string bytes;
            if (!decode_string_token(text, t, &bytes) || !change(bytes, out)) return false;
            copied = t.end;
        }
        pos = t.end;
    }
    *out += text.substr(static_cast<size_t>(copied));
    return true;
}

bool append_pair(std::string_view name, std::string_view value, const std::string* key,
                 crypt_method method, std::string* arena) {
    *arena += name;
    // A delimiter ends the name; only a value of regular bytes needs a space.
    if (value.empty() || is_regular(value[0])) *arena += ' ';
    bool done = true;
    if (!key || method == crypt_method::none) {
        *arena += value;
    } else {
        done = transcode(value, arena, [&](const std::string& bytes, std::string* out) {
            std::string plain;
            if (!decrypt_bytes(method, *key, bytes, &plain)) return false;
            *out += hex_string_text(plain);
            return true;
        });
    }
    return done;
}

bool append_encrypted(std::string_view text, crypt_method method, const std::string& key,
                      std::string* out) {
    if (method == crypt_method::none) {
        *out += text;
        return true;
    }
    return transcode(text, out, [&](const std::string& bytes, std::string* into) {
        return string_text(bytes, method, key, into);
    });
}

int64_t plain_value_at(std::string_view text, int64_t pos) {
    pdf_token first;
    int64_t end = plain_value_end(text, pos, &first, nullptr);
    return end < 0 || token_is(text, first, "R") ? -1 : end;
}

bool one_plain_value(std::string_view text) {
    pdf_token first;
    int64_t end = plain_value_end(text, 0, &first, nullptr);
    return end >= 0 && !token_is(text, first, "R") && next_token(text, end).kind == token_kind::end;
}
