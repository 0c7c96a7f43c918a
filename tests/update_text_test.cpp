// The update path's text writers: a numbered title in the title's own
// encoding, names and strings as PDF text, and the library's words as one
// printable line.
#include <gtest/gtest.h>

#include "appending/numbered_title.h"
#include "appending/update_messages.h"
#include "library/object_text.h"

namespace {
using namespace std::string_literals;

// The number and one space go ahead of what is left of the title, even when nothing is: "3" with
// an empty title gives "3 ". A mark stays first, so the number goes in after it.
TEST(update_text, numbered_title) {
    struct row {
        const char* name;
        std::string number, old_title;
        // Counts bytes, not characters, starting after a UTF-16BE mark: the digit and space of an
        // old number take 2 in "3 Results" but 4 in UTF-16BE. A drop past the end empties the
        // title.
        int64_t drop;
        std::string expected;
    };
    // The s suffix keeps zero bytes that would otherwise end the string. In "\0002" the octal
    // escape stops after three digits, leaving the character 2; a hex escape has no such limit, so
    // the UTF-8 mark is a literal of its own.
    const std::vector<row> rows = {
        {"PDFDocEncoding", "1.2", "Scope", 0, "1.2 Scope"},
        {"empty title", "3", "", 0, "3 "},
        {"UTF-16BE: the number as code units", "A.1", "\xFE\xFF\0T"s, 0,
         "\xFE\xFF\0A\0.\0001\0 \0T"s},
        {"UTF-16BE mark alone", "2", "\xFE\xFF", 0, "\xFE\xFF\0002\0 "s},
        {"UTF-8 mark kept first", "2", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", 0,
         "\xEF\xBB\xBF"
         "2 \xC3\xA9t\xC3\xA9"},
        {"an old number gives way", "4", "3 Results", 2, "4 Results"},
        {"UTF-16BE old number gives way", "4", "\xFE\xFF\0003\0 \0R"s, 4, "\xFE\xFF\0004\0 \0R"s},
        {"drop past the end", "1", "ab", 9, "1 "},
        {"negative drop ignored", "1", "ab", -3, "1 ab"},
        {"bytes that look like a mark inside", "1", "x\xFE\xFF", 0, "1 x\xFE\xFF"},
    };
    for (const row& r : rows)
        EXPECT_EQ(numbered_title(r.number, r.old_title, r.drop), r.expected) << r.name;
}

TEST(update_text, names) {
    struct row {
        std::string held, expected;  // the name's bytes with its slash, as the library holds it
    };
    // Only the leading slash stays bare; a later one becomes #2F. The last row holds both ends of
    // the unescaped range, ! and ~, while space and \x7F just outside it are escaped.
    const std::vector<row> rows = {
        {"/Title", "/Title"},
        {"/", "/"},
        {"/A#B", "/A#23B"},
        {"/a b", "/a#20b"},
        {"/F\0t"s, "/F#00t"},
        {"/(x)<y>[z]{w}/%", "/#28x#29#3Cy#3E#5Bz#5D#7Bw#7D#2F#25"},
        {"/\x7F\x80\xFF\x1F", "/#7F#80#FF#1F"},
        {"/K~!", "/K~!"},
    };
    for (const row& r : rows) EXPECT_EQ(name_text(r.held), r.expected) << r.expected;
}

TEST(update_text, strings) {
    struct row {
        std::string bytes, expected;
    };
    // One byte outside space to ~ turns the whole string to hex, not just that byte. Otherwise it
    // stays literal, with parentheses and backslashes escaped.
    const std::vector<row> rows = {
        {"Intro", "(Intro)"},
        {"", "()"},
        {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
        {"line\nbreak", "<6C696E650A627265616B>"},
        {"\xFE\xFF\0A"s, "<FEFF0041>"},
        {"tab\t", "<74616209>"},
        {"~\x7F", "<7E7F>"},
    };
    for (const row& r : rows)
        EXPECT_EQ(string_text(r.bytes, string_crypt{}), r.expected) << r.expected;
    // Encrypted strings are hex, and never the plain bytes.
    string_crypt rc4;
    rc4.method = QPDF::e_rc4;
    rc4.key = "0123456789abcdef";
    // RC4 keeps the length: five bytes make ten digits, and the angle brackets bring the size to
    // 12.
    std::string text = string_text("Intro", rc4);
    EXPECT_EQ(text.size(), 12u);
    EXPECT_EQ(text.front(), '<');
    EXPECT_NE(text, "<496E74726F>");
    // The copy keeps the 16-byte key, so only the method differs.
    string_crypt aes = rc4;
    aes.method = QPDF::e_aes;
    // A 16-byte vector, then the five bytes padded to one block: 32 bytes, 64 digits.
    EXPECT_EQ(string_text("Intro", aes).size(), 66u);
}

TEST(update_text, library_words_as_one_printable_line) {
    struct row {
        std::string text, expected;
    };
    const std::vector<row> rows = {
        {"in.pdf (offset 12): xref not found", "in.pdf (offset 12): xref not found"},
        {"invalid character (\x15) in hexstring", "invalid character (\\x15) in hexstring"},
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {"nul \0 and del \x7F"s, "nul \\x00 and del \\x7F"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        // C1 controls and the bidirectional formatting marks as code points.
        {"csi \xC2\x9B"
         "31m, override \xE2\x80\xAE, isolate \xE2\x81\xA6",
         "csi \\u{009B}31m, override \\u{202E}, isolate \\u{2066}"},
        // Bytes that are not UTF-8: a lone continuation, a cut sequence, an overlong form.
        {"a\x9B b\xE2\x80 c\xC0\xAF", "a\\x9B b\\xE2\\x80 c\\xC0\\xAF"},
        {"\xF0\x9F\x93\x96 book", "\xF0\x9F\x93\x96 book"},
    };
    for (const row& r : rows) EXPECT_EQ(printable(r.text), r.expected) << r.expected;
    message_log messages;
    EXPECT_EQ(refuse("the file is damaged", "in.pdf: bad\x01", &messages), run_status::refused);
    EXPECT_EQ(messages.text,
              "Error - the file is damaged; the PDF library says: in.pdf: bad\\x01\n");
    EXPECT_EQ(messages.refusal, "the file is damaged; the PDF library says: in.pdf: bad\\x01");
}

}  // namespace
