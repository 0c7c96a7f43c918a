#include "reading/find_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// Against string_view::find: the keyword at every position of texts longer
// than a vector block, near-misses that match only its first and last bytes,
// and texts that end inside a partial keyword.
TEST(find_bytes, finds_what_find_finds) {
    const std::string needle = "endstream";
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text(static_cast<size_t>(random() % 200), 'x');
        for (char& c : text) c = "enmxd\0"[random() % 6];
        if (!text.empty() && random() % 2) {
            size_t at = random() % text.size();
            text.replace(at, needle.size(), random() % 3 ? needle : "eXXXXXXXm");
        }
        auto from = static_cast<int64_t>(text.empty() ? 0 : random() % (text.size() + 1));
        size_t expected = std::string_view(text).find(needle, static_cast<size_t>(from));
        int64_t want = expected == std::string::npos ? -1 : static_cast<int64_t>(expected);
        ASSERT_EQ(find_bytes(text, from, needle), want) << "text " << text << " from " << from;
    }
}

TEST(find_bytes, positions_outside_the_text_find_nothing) {
    EXPECT_EQ(find_bytes("endstream", 10, "endstream"), -1);
    EXPECT_EQ(find_bytes("endstream", -1, "endstream"), -1);
    EXPECT_EQ(find_bytes("endstream", 9, "endstream"), -1);
    EXPECT_EQ(find_bytes("abc", 0, "c"), 2);
}
