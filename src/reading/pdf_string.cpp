#include "reading/pdf_string.h"

#include <algorithm>
#include <cstdint>

#include "reading/byte_class.h"
static int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Decodes the escape after a backslash at raw[*i]; *i ends on its last byte.
static void decode_escape(std::string_view raw, size_t* i, std::string* out) {
    char c = raw[*i];
    switch (c) {
        case 'n': *out += '\n'; return;
        case 'r': *out += '\r'; return;
        case 't': *out += '\t'; return;
        case 'b': *out += '\b'; return;
        case 'f': *out += '\f'; return;
        case '\r':  // backslash and line break: the string goes on, adding nothing
            if (*i + 1 < raw.size() && raw[*i + 1] == '\n') ++*i;
            return;
        case '\n': return;
        default: break;
    }
    if (is_octal(c)) {
        int value = 0;
        size_t digits = 0;
        while (digits < 3 && *i < raw.size() && is_octal(raw[*i])) {
            value = value * 8 + (raw[*i] - '0');
            ++*i;
            ++digits;
        }
        --*i;
        *out += static_cast<char>(value & 0xFF);
        return;
    }
    *out += c;  // \( \) \\ and unknown escapes stand for the byte itself
}

static bool is_unit_escape(char c) {
    return c == '(' || c == ')' || c == '\\' || c == 'n' || c == 'r' || c == 't' || c == 'b' ||
           c == 'f' || is_octal(c);
}

// One byte of a raw UTF-16 body at raw[*i], appended to `out` when given;
// *i moves past it.
static void take_unit_byte(std::string_view raw, size_t* i, std::string* out) {
    if (raw[*i] == '\\' && *i + 1 < raw.size() && is_unit_escape(raw[*i + 1])) {
        ++*i;
        std::string scratch;
        decode_escape(raw, i, out ? out : &scratch);
    } else if (out) {
        *out += raw[*i];
    }
    ++*i;
}

// True when the byte at text[at] may follow a raw UTF-16LE title: see
// utf16_literal_end.
static bool ends_little_endian_title(std::string_view text, size_t at) {
    if (at >= text.size()) return true;
    char c = text[at];
    return c == '\r' || c == '\n' || c == ' ' || c == '/' || c == '>';
}

int64_t utf16_literal_end(std::string_view text) {
    bool little = is_utf16le(text);
    size_t i = 2;
    for (bool unit_start = true; i < text.size(); unit_start = !unit_start) {
        if (unit_start && text[i] == ')' && (!little || ends_little_endian_title(text, i + 1)))
            return static_cast<int64_t>(i);
        // A line that starts a key or ends the dictionary is past any title:
        // the walk stays within the title's own lines.
        if (text[i] == '\r' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '>'))
            return -1;
        take_unit_byte(text, &i, nullptr);
    }
    return -1;
}

std::string decode_literal(std::string_view raw) {
    std::string out;
    if (is_utf16(raw)) {  // the mark written raw
        for (size_t i = 0; i < raw.size();) take_unit_byte(raw, &i, &out);
        return out;
    }
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            ++i;
            decode_escape(raw, &i, &out);
        } else if (c == '\r') {
            // An unescaped line break reads as one line feed.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c != '\\') {
            out += c;
        }
    }
    return out;
}

std::string decode_hex(std::string_view raw) {
    std::string out;
    int high = -1;
    for (char c : raw) {
        int digit = hex_digit(c);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            out += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    if (high >= 0) out += static_cast<char>(high * 16);
    return out;
}

std::string decode_string(string_form form, std::string_view raw) {
    return form == string_form::hex ? decode_hex(raw) : decode_literal(raw);
}

bool may_be_utf16(string_form form, std::string_view raw) {
    size_t i = 0;
    if (form == string_form::hex) {
        while (i < raw.size() &&
               (raw[i] == ' ' || raw[i] == '\r' || raw[i] == '\n' || raw[i] == '\t'))
            ++i;
    }
    if (i >= raw.size()) return false;
    char c = raw[i];
    if (form == string_form::hex) return c == 'f' || c == 'F';
    return static_cast<unsigned char>(c) == 0xFE || static_cast<unsigned char>(c) == 0xFF ||
           c == '\\';
}

bool is_utf16le(std::string_view decoded) {
    return decoded.size() >= 2 && static_cast<unsigned char>(decoded[0]) == 0xFF &&
           static_cast<unsigned char>(decoded[1]) == 0xFE;
}

bool is_utf16(std::string_view decoded) {
    return is_utf16le(decoded) ||
           (decoded.size() >= 2 && static_cast<unsigned char>(decoded[0]) == 0xFE &&
            static_cast<unsigned char>(decoded[1]) == 0xFF);
}

static void append_utf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

static std::string utf16_units_to_utf8(std::string_view units, bool little) {
    std::string out;
    const uint32_t replacement = 0xFFFD;
    size_t i = 0;
    auto unit_at = [&](size_t k) {
        auto high = static_cast<unsigned char>(units[little ? k + 1 : k]);
        auto low = static_cast<unsigned char>(units[little ? k : k + 1]);
        return static_cast<uint32_t>(high << 8 | low);
    };
    for (; i + 1 < units.size(); i += 2) {
        uint32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < units.size()) {
            uint32_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                append_utf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &out);
                i += 2;
                continue;
            }
        }
        append_utf8(unit >= 0xD800 && unit < 0xE000 ? replacement : unit, &out);
    }
    if (i < units.size()) append_utf8(replacement, &out);
    return out;
}

std::string utf16be_to_utf8(std::string_view units) { return utf16_units_to_utf8(units, false); }

std::string utf16le_to_utf8(std::string_view units) { return utf16_units_to_utf8(units, true); }

std::string utf16_to_utf8(std::string_view decoded) {
    return utf16_units_to_utf8(decoded.substr(std::min<size_t>(2, decoded.size())),
                               is_utf16le(decoded));
}

// How many raw bytes of a literal body spell its first `count` decoded bytes.
static size_t literal_prefix_length(std::string_view raw, size_t count) {
    std::string scratch;
    size_t i = 0;
    while (i < raw.size() && scratch.size() < count) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
            decode_escape(raw, &i, &scratch);
        } else {
            scratch += raw[i];
        }
        ++i;
    }
    return i;
}

// How many raw bytes of a hex body spell its first `count` decoded bytes.
static size_t hex_prefix_length(std::string_view raw, size_t count) {
    size_t digits = 0;
    size_t i = 0;
    while (i < raw.size() && digits < count * 2) {
        if (hex_digit(raw[i]) >= 0) ++digits;
        ++i;
    }
    return i;
}

std::string hex_of(std::string_view bytes, bool lower) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string hex_string_text(std::string_view bytes) {
    std::string text(1, '<');
    text.append(hex_of(bytes, false));
    text.push_back('>');
    return text;
}

static bool has_lower_hex(std::string_view raw) {
    for (char c : raw)
        if (c >= 'a' && c <= 'f') return true;
    return false;
}

std::string prefix_string(string_form form, std::string_view raw, std::string_view prefix) {
    std::string decoded = decode_string(form, raw);
    if (decoded.starts_with("\xEF\xBB\xBF")) {
        // UTF-8 text: the number goes after the mark, as bytes.
        size_t mark =
            form == string_form::hex ? hex_prefix_length(raw, 3) : literal_prefix_length(raw, 3);
        std::string text =
            form == string_form::hex ? hex_of(prefix, has_lower_hex(raw)) : std::string(prefix);
        return std::string(raw.substr(0, mark)) + text + std::string(raw.substr(mark));
    }
    bool little = is_utf16le(decoded);
    if (form == string_form::hex) {
        bool lower = has_lower_hex(raw);
        if (!is_utf16(decoded)) return hex_of(prefix, lower) + std::string(raw);
        std::string units;
        for (char c : prefix) units += little ? std::string(1, c) + '\0' : '\0' + std::string(1, c);
        size_t mark = hex_prefix_length(raw, 2);
        return std::string(raw.substr(0, mark)) + hex_of(units, lower) +
               std::string(raw.substr(mark));
    }
    // Literal strings: ASCII digits, letters, dots and spaces need no escape.
    if (!is_utf16(decoded)) return std::string(prefix) + std::string(raw);
    // The high bytes are written as octal escapes even after a raw mark: a
    // raw zero byte ends a line for readers that take lines as C strings, and
    // would make the old text after it look like the start of a line.
    size_t mark = literal_prefix_length(raw, 2);
    std::string units;
    for (char c : prefix) units += little ? c + std::string("\\000") : "\\000" + std::string(1, c);
    return std::string(raw.substr(0, mark)) + units + std::string(raw.substr(mark));
}
