/*
 * Runs the dialogue's two readers, one for the settings and one for the file name, on scripted
 * input and compares the results with tables. Prompts go to /dev/null, so only the values read are
 * checked here. The settings come from one stream in a fixed order: the closing word, the skip
 * count, then the last decimal.
 */
#include "front/dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The stream reads straight from `copy`, which must therefore live until `in` is closed. Empty
// answers may make fmemopen fail for a size of zero; /dev/null then gives the same immediate end
// of input.
run_settings settings_from(const std::string& answers) {
    std::string copy = answers;
    FILE* in = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r");
    if (!in) in = std::fopen("/dev/null", "r");
    FILE* out = std::fopen("/dev/null", "w");
    run_settings settings = ask_settings(in, out);
    std::fclose(in);
    std::fclose(out);
    return settings;
}

TEST(dialogue, settings_are_one_stream_of_answers) {
    // A word that is no number is not consumed: after "y", "abc" fails the skip count and then the
    // last decimal, so the 7 behind it is never reached and the results are 0 and 9999. Wrapping
    // keeps the low 32 bits: 4294967297 is 2^32 + 1 and gives 1, as does -4294967295.
    struct row {
        const char* name;
        std::string answers;
        bool close_all;
        int32_t skip_count;
        int32_t last_decimal;
    };
    // clang-format off
    const row rows[] = {
        {"n closes nothing", "n\n0\n0\n", false, 0, 9999},
        {"No closes nothing", "No\n1\n3\n", false, 1, 3},
        {"N closes nothing", "N\n", false, 0, 9999},
        {"y closes all", "y\n2\n5\n", true, 2, 5},
        {"Y closes all", "Y\n", true, 0, 9999},
        {"yes closes all", "yes\n", true, 0, 9999},
        {"x closes all", "x\n", true, 0, 9999},
        {"empty lines do not answer", "\n\n\nn\n4\n", false, 4, 9999},
        {"one line answers all three", "n 2 0\n", false, 2, 9999},
        {"abc stays pending for both", "y\nabc\n7\n", true, 0, 9999},
        {"12abc leaves abc pending", "y\n12abc\n7\n", true, 12, 9999},
        {"annex answer 0 is 9999", "y\n0\n0\n", true, 0, 9999},
        {"signs are read", "y\n-3\n+4\n", true, -3, 4},
        {"end of input after the name", "", true, 0, 9999},
        {"end of input after the word", "n", false, 0, 9999},
        {"numbers wrap modulo 2^32", "y\n4294967297\n-4294967295\n", true, 1, 1},
        {"a very long word", "n" + std::string(100000, 'o') + "\n5\n", false, 5, 9999},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_settings settings = settings_from(r.answers);
        EXPECT_EQ(settings.close_all, r.close_all);
        EXPECT_EQ(settings.skip_count, r.skip_count);
        EXPECT_EQ(settings.last_decimal, r.last_decimal);
    }
}

TEST(dialogue, name_line_keeps_spaces_and_stops_at_zero_byte) {
    struct row {
        const char* name;
        // A std::string with an explicit length, since one row holds a zero byte that would end a
        // plain literal early.
        std::string input;
        bool ok;
        std::string expected;
    };
    // clang-format off
    const row rows[] = {
        {"plain", "report.pdf\nn\n", true, "report.pdf"},
        {"spaces belong to the name", " my file.pdf \n", true, " my file.pdf "},
        {"no newline at the end", "notes", true, "notes"},
        {"empty line", "\nreport.pdf\n", false, ""},
        {"end of input", "", false, ""},
        {"zero byte cuts the name", std::string("a.pdf\0b.pdf\n", 12), true, "a.pdf"},
        {"CR LF line end", "report.pdf\r\nn\r\n", true, "report.pdf"},
        {"only a CR", "\r\n", false, ""},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string copy = r.input;
        FILE* in =
            copy.empty() ? std::fopen("/dev/null", "r") : fmemopen(copy.data(), copy.size(), "r");
        std::string name;
        EXPECT_EQ(read_name_line(in, &name), r.ok);
        // Also compared when the read fails, so a refused line must leave the name empty.
        EXPECT_EQ(name, r.expected);
        std::fclose(in);
    }
}

}  // namespace
