/*
 * Checks the byte-level readers by running tables of short texts through them and comparing exact
 * offsets. The lowest layer is integer parsing, tokens and whole values; above it come line
 * splitting, object headers and the search for a number's first digit. Positions are byte offsets
 * from the start of the text, and an end offset is one past the last byte read, so it can be
 * passed back in as the next position. The fast readers have no expected values of their own:
 * their results are compared with those of the general reader.
 */
#include "reading/pdf_lexer.h"

#include <gtest/gtest.h>

#include "reading/line_buffer.h"
#include "reading/object_header.h"

namespace {

// The limits sit on both sides of INT64_MAX: 9223372036854775807 parses, and one more is refused
// instead of wrapping. A sign with no digits, an empty text and a fraction are refused as well.
TEST(pdf_lexer, integers_are_checked) {
    struct row {
        const char* text;
        bool ok;
        int64_t value;
    };
    // clang-format off
    const row rows[] = {
        {"0", true, 0},          {"-12", true, -12},   {"+7", true, 7},
        {"0000000016", true, 16}, {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0}, {"99999999999999999999999", false, 0},
        {"1.5", false, 0},       {"-", false, 0},      {"", false, 0},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        int64_t value = 0;
        EXPECT_EQ(parse_int64(r.text, &value), r.ok);
        // On a refusal the value is not looked at, so the 0 in those rows is a filler and not a
        // promise about the output.
        if (r.ok) {
            EXPECT_EQ(value, r.value);
        }
    }
}

TEST(pdf_lexer, values_and_tokens) {
    struct row {
        const char* name;
        std::string text;
        // For "(a\)b) x" the end is 6: the escaped parenthesis at offset 3 does not close the
        // string, the one at offset 5 does. In the comment row the bracket at offset 11 belongs to
        // the comment, which runs to the carriage return, so the array closes at offset 15 and
        // ends at 16.
        int64_t end;  // of the value starting at 0; -1 when it is not one
    };
    // clang-format off
    const row rows[] = {
        {"reference", "12 0 R /Next", 6},
        {"array", "[ 4 0 R /XYZ 0 792 null ] x", 25},
        {"nested dictionary", "<< /S /GoTo /D [ 1 0 R ] >> x", 27},
        {"string with a close paren escaped", "(a\\)b) x", 6},
        {"balanced parentheses", "(a (b) c) x", 9},
        {"unterminated string", "(abc", -1},
        {"unclosed array", "[ 1 2", -1},
        {"stray close", "] x", -1},
        {"comment inside", "[ 1 % note ]\r2 ]", 16},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(skip_value(r.text, 0), r.end);
    }
    // Most tokens here touch each other, so a token has to stop at the next one's delimiter and
    // not wait for white space.
    std::string text = "  /Name<48>(s)<<>>[]obj 12 -3";
    token_kind kinds[] = {
        token_kind::name,        token_kind::hex_string, token_kind::literal_string,
        token_kind::dict_open,   token_kind::dict_close, token_kind::array_open,
        token_kind::array_close, token_kind::keyword,    token_kind::integer,
        token_kind::integer,     token_kind::end};
    // Each token's end is the next call's start; the last call finds nothing left and must give
    // the end kind.
    int64_t pos = 0;
    for (token_kind kind : kinds) {
        pdf_token token = next_token(text, pos);
        EXPECT_EQ(token.kind, kind) << token.start;
        pos = token.end;
    }
}

// The length 8 is passed because the text holds a zero byte, at which a plain C string would stop.
// Its lines start at 0, 2, 4 and 7; the line feed at 4 ends nothing and so is the first byte of
// the third line.
TEST(line_buffer, lines_end_at_carriage_returns_and_zero_bytes) {
    std::string text("a\rb\r\nc\0d", 8);
    EXPECT_EQ(next_line(text, 0), 2);
    EXPECT_EQ(line_at(text, 2), "b");
    EXPECT_EQ(line_at(text, 4), "\nc");
    EXPECT_EQ(next_line(text, 4), 7);
    EXPECT_EQ(next_line(text, 6), 7) << "on a line end it is one byte on";
    EXPECT_EQ(next_line(text, 7), 8) << "the last line has no terminator";
    std::string zeros(100000, '\0');
    // A position that already stands on a zero byte is its own line end, which makes each byte of
    // a zero-filled stretch an empty line.
    EXPECT_EQ(line_end(zeros, 500), 500);
    // The first word starts after leading spaces and ends at a delimiter such as "<<". It must
    // match as a whole: "startxref" ends in "xref" and still fails.
    EXPECT_TRUE(first_word_is("   xref", "xref"));
    EXPECT_TRUE(first_word_is("trailer<</Size 9>>", "trailer"));
    EXPECT_FALSE(first_word_is("startxref", "xref"));
    EXPECT_FALSE(first_word_is("/Title (xref)", "xref"));
}

}  // namespace

namespace {

// The fast paths of one-key lines either give exactly what the full reader
// gives or decline; each row is read from every position it holds.
TEST(pdf_lexer, plain_paths_agree_with_the_full_reader_or_decline) {
    // The rows mix the usual one-key lines with forms that a shortcut could misread: comments
    // between the parts of a reference, signs, numbers past 64 bits, nested and unclosed values.
    // The row with an explicit length carries a zero byte inside its string.
    const std::string rows[] = {
        " 5 0 R \r/Next",
        "7 0 R>>",
        " 12 \r/Type",
        "-5 0 R ",
        "+3 0 R ",
        "3 -1 R ",
        "3 0 Rx ",
        "3 0 /R ",
        "3 0 %c\rR ",
        "3 %c\r0 R ",
        "1234567890123456789 0 R ",
        "12345678901234567890 0 R ",
        "1.5 0 R ",
        "3 0 R",
        "3 0",
        " [ 2 0 R /XYZ 304 607 2 ] \r",
        "[ 2 0 R /Fit ]>>",
        "[ [ 1 ] << /A 1 >> ] ",
        "[ (s) ] ",
        "[ <00> ] ",
        "[ 1 %c\r] ",
        "[ 1 ",
        "<< /S /GoTo /D [ 1 0 R /Fit ] >> ",
        "<<< >> ",
        "/Outlines \r",
        "/ \r",
        " true ",
        " null>>",
        " >> ",
        " ] ",
        " (Title)\r",
        "(a\\)b)\r",
        "(a(b)c)\r",
        std::string("(\xFE\xFF\0A)\r", 7),
        "(no end",
        "<4142>",
        "{ }",
        "",
        "   ",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        // The loop includes the position just past the last byte, and also starts in the middle of
        // tokens, where a fast path must agree or decline just the same.
        for (int64_t pos = 0; pos <= static_cast<int64_t>(row.size()); ++pos) {
            pdf_value full = read_value(row, pos);
            pdf_value plain;
            if (read_plain_value(row, pos, &plain)) {
                EXPECT_EQ(plain.end, full.end) << pos;
                EXPECT_EQ(plain.first.kind, full.first.kind) << pos;
                EXPECT_EQ(plain.first.start, full.first.start) << pos;
                EXPECT_EQ(plain.first.end, full.first.end) << pos;
                EXPECT_EQ(plain.first.value, full.first.value) << pos;
                EXPECT_EQ(plain.reference, full.reference) << pos;
                EXPECT_EQ(plain.number, full.number) << pos;
                EXPECT_EQ(plain.generation, full.generation) << pos;
            }
            // The token's own end is not compared for literals; the end of the value is.
            if (read_plain_literal(row, pos, &plain)) {
                EXPECT_EQ(plain.end, full.end) << pos;
                EXPECT_EQ(plain.first.kind, full.first.kind) << pos;
                EXPECT_EQ(plain.first.start, full.first.start) << pos;
            }
            // A key is a single token, so its yardstick is next_token and not the full value read
            // at the same position.
            pdf_token key;
            if (read_plain_key(row, pos, &key)) {
                pdf_token token = next_token(row, pos);
                EXPECT_EQ(key.kind, token.kind) << pos;
                EXPECT_EQ(key.start, token.start) << pos;
                EXPECT_EQ(key.end, token.end) << pos;
            }
        }
    }
    // The common lines are taken by the fast paths.
    pdf_value value;
    // Agreement alone would also hold for fast paths that decline everything, so these lines
    // require them to accept the common forms.
    EXPECT_TRUE(read_plain_value(" 5 0 R \r/Next", 0, &value) && value.reference);
    EXPECT_TRUE(read_plain_value(" [ 2 0 R /Fit ] \r", 0, &value) && value.end == 15);
    EXPECT_TRUE(read_plain_literal(" (Title)\r", 0, &value) && value.end == 8);
}

// Headers written plainly and the ones only the tokens can read give the
// same answers: number, generation, where the number starts, what follows obj.
TEST(object_header, plain_and_general_headers_read_alike) {
    // The four numbers have defaults so that rows without a header can leave them out; they are
    // compared only when one is found.
    struct row {
        const char* name;
        std::string text;
        int64_t pos;
        bool found;
        int64_t number = 0;
        int64_t generation = 0;
        int64_t start = 0;
        int64_t after = 0;
    };
    const row rows[] = {
        {"plain", "12 0 obj\r<<", 0, true, 12, 0, 0, 8},
        {"indented, dictionary after", "  7 3 obj<<", 0, true, 7, 3, 2, 9},
        {"after a line end", "x\r5 0 obj\r", 2, true, 5, 0, 2, 9},
        {"line feed and tab", "\n5\t0  obj ", 0, true, 5, 0, 1, 9},
        {"leading zeros", "007 00 obj", 0, true, 7, 0, 0, 10},
        {"18 digits", "123456789012345678 0 obj", 0, true, 123456789012345678, 0, 0, 24},
        {"19 digits", "9223372036854775807 65536 obj", 0, true, INT64_MAX, 65536, 0, 29},
        {"too large", "9223372036854775808 0 obj", 0, false},
        {"signed", "+5 0 obj", 0, true, 5, 0, 0, 8},
        {"negative generation", "5 -1 obj", 0, true, 5, -1, 0, 8},
        {"comment inside", "5 0 %c\robj", 0, false},
        {"obj on the next line", "5 0\robj", 0, false},
        {"objx", "5 0 objx", 0, false},
        {"no space", "5 0obj", 0, false},
        {"not at a line start", "x 5 0 obj", 2, false},
        {"real", "5.0 0 obj", 0, false},
        {"name", "/Next 5 0 R", 0, false},
        {"at the end", "5 0 ob", 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        object_header header;
        int64_t after = -1;
        // A wrong answer here ends the test, since the header's fields mean nothing unless one was
        // read.
        ASSERT_EQ(read_object_header(r.text, r.pos, &header, &after), r.found);
        if (!r.found) continue;
        EXPECT_EQ(header.number, r.number);
        EXPECT_EQ(header.generation, r.generation);
        EXPECT_EQ(header.pos, r.start);
        EXPECT_EQ(after, r.after);
    }
}

// Where an entry's offset lands: inside a number's digits, the header is
// that number's, the same object only after zeros.
TEST(pdf_lexer, number_start) {
    struct row {
        const char* text;
        int64_t pos;
        int64_t start;
    };
    // In " 006 0 obj" position 3 is on the 6, and stepping back over zeros gives 1. In "71 0 obj"
    // position 1 follows a 7, so the number would be a different one and the answer is -1. A minus
    // sign before the digits also gives -1, except in "7-1", where it follows another digit.
    // "\377" takes three octal digits at most, so the 1 after it is a character of its own.
    const std::vector<row> rows = {
        {"71 0 obj", 1, -1}, {"x -71 0 obj", 4, -1}, {"-1 0 obj", 1, -1},  {"\n1 0 obj", 1, 1},
        {"1 0 obj", 0, 0},   {"\3771 0 obj", 1, 1},  {"/N71 0 obj", 3, 3}, {"(a)71 0 obj", 4, -1},
        {"7-1 0 obj", 2, 2}, {" 006 0 obj", 3, 1},
    };
    for (const row& r : rows) EXPECT_EQ(number_start(r.text, r.pos), r.start) << r.text;
}

}  // namespace
