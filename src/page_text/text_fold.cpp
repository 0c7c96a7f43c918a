/*
 * Reduces UTF-16 or UTF-8 text to one comparable form: both entry points convert to an ICU string
 * and share a single pass that normalizes first, then filters character by character.
 */
#include "page_text/text_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

bool is_dash(UChar32 c) { return c == 0x2D || c == 0xAD || (c >= 0x2010 && c <= 0x2015); }

// The Quotation_Mark property covers the straight and curly quotes, guillemets
// and the CJK brackets; U+02BC and the grave and acute accents stand in for
// an apostrophe often enough.
bool is_quote(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_QUOTATION_MARK) || c == 0x2BC || c == 0x60 || c == 0xB4;
}

std::string fold_unicode(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc_cf = icu::Normalizer2::getNFKCCasefoldInstance(status);
    // An ICU failure gives an empty string, the same result as text of only dashes and white
    // space.
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString normal = nfkc_cf->normalize(text, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    bool space_pending = false;
    for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
        const UChar32 c = normal.char32At(i);
        if (is_dash(c)) continue;
        if (u_isUWhiteSpace(c)) {
            // Held back until a character follows, so no space ends the result; while the output
            // is empty, leading ones are dropped. Dashes leave it pending: "A - B" gives "a b",
            // "A-B" gives "ab".
            space_pending = !out.isEmpty();
            continue;
        }
        if (space_pending) out.append(UChar32{' '});
        space_pending = false;
        out.append(is_quote(c) ? UChar32{'\''} : c);
    }
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

}  // namespace

std::string fold_text(std::u16string_view text) {
    return fold_unicode(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::string fold_utf8(std::string_view text) {
    return fold_unicode(icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}
