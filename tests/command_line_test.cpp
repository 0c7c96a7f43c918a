/*
 * Checks three steps that come before any numbering: turning arguments into options, choosing
 * between rewriting in place and appending an update, and turning options into numbering rules.
 * The tests share no state, and none of them opens a PDF.
 */
#include "front/command_line.h"

#include <gtest/gtest.h>

#include "front/command_run.h"
#include "front/file_run.h"

namespace {

TEST(command_line, options_anywhere_and_clusters_with_a_value) {
    command_options o;
    std::string error;
    // In "-cqs2" the last letter takes the rest of the cluster as its value, so the skip count is
    // 2. After "--" even "--dot" is a file name, which is why the dot option must stay false.
    ASSERT_TRUE(parse_command_line(
        {"a.pdf", "-cqs2", "--unnumbered=x", "--unnumbered", "y", "--", "-b.pdf", "--dot"}, &o,
        &error))
        << error;
    EXPECT_TRUE(o.close_all);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.skip_count, 2);
    EXPECT_EQ(o.unnumbered, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(o.dot);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.pdf", "-b.pdf", "--dot"}));
}

TEST(command_line, the_path_for_each_file) {
    struct row {
        const char* name;
        bool append;
        bool is_signed;
        run_status read;
        number_path path;
    };
    // Rows after the first change just one input from it, so a failing row names the condition
    // that no longer forces an update.
    const row rows[] = {
        {"read in place", false, false, run_status::ok, number_path::in_place},
        {"--append", true, false, run_status::ok, number_path::update},
        {"signed", false, true, run_status::ok, number_path::update},
        {"refused in place", false, false, run_status::refused, number_path::update},
        {"no outline in place", false, false, run_status::no_bookmarks, number_path::update},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(choose_path(r.append, r.is_signed, r.read), r.path);
    }
}

TEST(command_line, rules_from_options) {
    command_options o;
    numbering_rules none = rules_for(o);
    EXPECT_EQ(none.last_decimal, -1);  // no annexes at all, unlike the dialogue's 9999
    EXPECT_TRUE(none.letters_past_z);
    EXPECT_TRUE(none.count_old_numbers);
    o.annexes_after = 4;
    o.force = true;
    // The same options are used again, so only the two fields set above can change the rules.
    numbering_rules forced = rules_for(o);
    EXPECT_EQ(forced.last_decimal, 4);
    EXPECT_FALSE(forced.count_old_numbers);
}

}  // namespace
