/*
 * Turns a title's bytes into UTF-8, choosing the path by the mark they begin with. UTF-16 goes
 * whole to utf16_to_utf8, and UTF-8 is copied without its three mark bytes. Unmarked bytes go one
 * at a time through pdfdoc_code to a code point, then through put_utf8 to the output, with mark
 * and unit left at their defaults.
 */
#include "reading/title_text.h"

#include "reading/pdf_string.h"

// Three bytes are the longest form needed, since pdfdoc_code yields nothing above 0xFFFF: 0x20AC
// becomes E2 82 AC.
static void put_utf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// PDFDocEncoding differs from Latin-1 in 0x18-0x1F (spacing accents), 0x7F
// and 0x80-0xA0 (typographic signs, the euro at 0xA0) and 0xAD (undefined).
static uint32_t pdfdoc_code(unsigned char byte) {
    static const uint16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                        0x02DD, 0x02DB, 0x02DA, 0x02DC};
    // Indexed by the byte less 0x80, so the undefined 0x9F reads slot 31, 0xFFFD.
    static const uint16_t high[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
    if (byte >= 0x18 && byte <= 0x1F) return accents[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0) return high[byte - 0x80];
    if (byte == 0x7F || byte == 0xAD) return 0xFFFD;
    return byte;
}

title_text decode_title_text(std::string_view decoded) {
    title_text text;
    if (is_utf16(decoded)) {
        text.mark = 2;
        text.unit = 2;
        text.utf8 = utf16_to_utf8(decoded);
        return text;
    }
    if (decoded.size() >= 3 && decoded.substr(0, 3) == "\xEF\xBB\xBF") {
        text.mark = 3;
        text.utf8 = std::string(decoded.substr(3));
        return text;
    }
    text.utf8.reserve(decoded.size());
    for (char c : decoded) put_utf8(pdfdoc_code(static_cast<unsigned char>(c)), &text.utf8);
    return text;
}
