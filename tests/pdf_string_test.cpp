/*
 * Drives the string functions with text as it stands in a PDF file and compares the exact bytes
 * that come back. Decoding and prefixing run over tables of rows; the prefix test then feeds its
 * result back through decode_string, so the written form and its reading have to agree. The
 * conversions to UTF-8 are checked on single strings, broken ones among them.
 */
#include "reading/pdf_string.h"

#include <gtest/gtest.h>

namespace {

// An octal escape takes at most three digits, so \0001 gives a zero byte and the digit 1, while
// \7x gives byte 7 and an x. A lone hex digit is the high half of its byte: 4 reads as 0x40, an @.
TEST(pdf_string, decoding) {
    struct row {
        const char* name;
        string_form form;
        std::string raw;
        std::string decoded;
    };
    // clang-format off
    const row rows[] = {
        {"escapes", string_form::literal, "a\\(b\\)\\\\c\\n", "a(b)\\c\n"},
        {"octal", string_form::literal, "\\376\\377\\0001", std::string("\xFE\xFF\0" "1", 4)},
        {"short octal", string_form::literal, "\\7x", "\ax"},
        {"backslash line break", string_form::literal, "a\\\r\nb\\\rc", "abc"},
        {"raw CR LF reads as LF", string_form::literal, "a\r\nb\rc", "a\nb\nc"},
        {"unknown escape drops the backslash", string_form::literal, "\\q", "q"},
        {"hex with spaces", string_form::hex, "48 65\r6C", "Hel"},
        {"odd hex digit", string_form::hex, "4", "@"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(decode_string(r.form, r.raw), r.decoded);
    }
}

// The prefix goes behind a byte order mark, two bytes a character. In a literal its zero bytes are
// written as \000, in hex its digits take the case in use, and the old text stays as it was.
TEST(pdf_string, prefix_in_the_string_own_form) {
    struct row {
        const char* name;
        string_form form;
        std::string raw;
        std::string written;
    };
    // clang-format off
    const row rows[] = {
        {"bytes", string_form::literal, "Intro", "1.2 Intro"},
        {"raw UTF-16", string_form::literal, std::string("\xFE\xFF\0A", 4),
         std::string("\xFE\xFF\\0001\\000.\\0002\\000 \0A", 24)},
        {"escaped mark", string_form::literal, "\\376\\377\\000A",
         "\\376\\377\\0001\\000.\\0002\\000 \\000A"},
        {"raw UTF-16LE", string_form::literal, std::string("\xFF\xFE" "A\0", 4),
         std::string("\xFF\xFE" "1\\000.\\0002\\000 \\000A\0", 24)},
        {"escaped UTF-16LE mark", string_form::literal, "\\377\\376A\\000",
         "\\377\\3761\\000.\\0002\\000 \\000A\\000"},
        {"hex UTF-16LE", string_form::hex, "FFFE4100", "FFFE31002E00320020004100"},
        {"hex bytes", string_form::hex, "41", "312E322041"},
        {"hex UTF-16 lower case", string_form::hex, "feff0041", "feff0031002e003200200041"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string written = prefix_string(r.form, r.raw, "1.2 ");
        EXPECT_EQ(written, r.written);
        std::string want = decode_string(r.form, r.raw);
        if (is_utf16le(want)) {
            // Position 2 is just behind the mark; 8 bytes are four characters. The literal is
            // split because \02 would read as one escape.
            want.insert(2, std::string("1\0.\0"
                                       "2\0 \0",
                                       8));
        } else if (is_utf16(want)) {
            want.insert(2, std::string("\0"
                                       "1\0.\0"
                                       "2\0 ",
                                       8));
        } else {
            want = "1.2 " + want;
        }
        EXPECT_EQ(decode_string(r.form, written), want)
            << "reads as the number, a space and the old text";
    }
}

TEST(pdf_string, utf16_to_utf8) {
    EXPECT_EQ(utf16be_to_utf8(std::string("\0A\x4E\x0A", 4)), "A\xE4\xB8\x8A");
    // D83D and DE00 pair up: 0x10000 + 0x3D * 0x400 + 0x200 is U+1F600.
    EXPECT_EQ(utf16be_to_utf8(std::string("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16be_to_utf8(std::string("\xD8\x3D", 2)), "\xEF\xBF\xBD") << "a lone surrogate";
    EXPECT_EQ(utf16be_to_utf8(std::string("\0A\0", 3)), "A\xEF\xBF\xBD") << "an odd byte";
    EXPECT_EQ(utf16le_to_utf8(std::string("A\0\x0A\x4E\x3D\xD8\x00\xDE", 8)),
              "A\xE4\xB8\x8A\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16_to_utf8(std::string("\xFF\xFE"
                                        "A\0",
                                        4)),
              "A");
    EXPECT_EQ(utf16_to_utf8(std::string("\xFE\xFF\0A", 4)), "A");
}

}  // namespace
