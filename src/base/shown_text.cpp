#include "base/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {
// One UTF-8 sequence read at a place: its code point and length, or a
// length of 0 where the bytes there are not UTF-8.
struct utf8_char {
    uint32_t code = 0;
    size_t length = 0;
};
}  // namespace

static utf8_char read_utf8(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return {};
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
    return {code, length};
}

// Characters a terminal acts on (C1 controls, CSI among them) or that
// reorder the text after them.
static bool hidden_effect(uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string shown_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    char escape[12];
    for (size_t at = 0; at < text.size();) {
        utf8_char c = read_utf8(text, at);
        if (c.length == 0 || c.code < 0x20 || c.code == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[at]));
            shown += escape;
            ++at;
            continue;
        }
        if (hidden_effect(c.code)) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c.code));
            shown += escape;
        } else {
            shown.append(text, at, c.length);
        }
        at += c.length;
    }
    return shown;
}
