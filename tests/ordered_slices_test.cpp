// Slices made on threads are taken in order, each once, and a failed take
// stops the making.
#include "output/ordered_slices.h"

#include <gtest/gtest.h>

#include <string>

TEST(ordered_slices, are_taken_in_order_whatever_the_threads) {
    // Lengths cycle through 1 to 7 and letters through the alphabet, so slice 30 is "eee" and a
    // swapped or repeated neighbour changes the joined string.
    auto make = [](size_t k, std::string* out) {
        *out = std::string(k % 7 + 1, char('a' + k % 26));
    };
    std::string expected;
    for (size_t k = 0; k < 200; ++k) {
        std::string slice;
        make(k, &slice);
        expected += slice;
    }
    for (size_t threads : {1u, 2u, 5u}) {
        std::string taken;
        size_t next = 0;
        bool ok = make_slices_in_order(200, threads, make, [&](size_t k, std::string_view bytes) {
            // Postfix next holds the count of earlier takes, so a skipped or repeated slice fails
            // here.
            EXPECT_EQ(k, next++);
            taken += bytes;
            return true;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(taken, expected) << threads;
    }
}

TEST(ordered_slices, stop_at_the_first_failed_take) {
    size_t takes = 0;
    bool ok = make_slices_in_order(
        100, 4, [](size_t, std::string* out) { *out = "x"; },
        [&](size_t k, std::string_view) {
            ++takes;
            return k < 9;
        });
    EXPECT_FALSE(ok);
    // Takes 0 to 8 return true and k = 9 returns false, which makes ten; slices already made
    // beyond it must not be handed over.
    EXPECT_EQ(takes, 10u);
}
