/*
 * Checks that the section writer's bytes do not depend on how they are sliced, and that its number
 * table answers alike dense or spread. The first test builds a small PDF, prepares a job and
 * measures the section; the measured size and offsets then steer the slice reads and header
 * checks. The second runs the same stores and lookups over both layouts.
 */
#include "output/section_writer.h"

#include <gtest/gtest.h>

#include "front/in_place_job.h"
#include "pdf_builder.h"

namespace {

// Rewritten items, an action dictionary and a stream carried over, and a
// comment between objects: the section made whole and read back in slices
// of any size, cut anywhere, gives the same bytes.
TEST(section_writer, slices_of_any_size_read_as_the_whole) {
    // Object 8 is absent, and 7 stands before 6 with 2 after both, so file order and number order
    // differ and offsets cannot be had by counting up.
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 9 0 R ", "/Outlines 3 0 R ", ">> "})},
        {3, 0,
         lines({"<< ", "/Count 2 ", "/Type /Outlines ", "/First 4 0 R ", "/Last 6 0 R ", ">> "})},
        {4, 0,
         lines({"<< ", "/Title (Actions)", "/Parent 3 0 R ", "/Next 6 0 R ", "/A 5 0 R ", ">> "})},
        {5, 0, lines({"<< ", "/S /GoTo ", "/D [ 2 0 R /Fit ] ", ">> "}) + "% between\r"},
        {7, 0, lines({"<< ", "/Length 5 ", ">> ", "stream\r\nq\rQ\r\nendstream"})},
        {6, 0, lines({"<< ", "/Title <FEFF0041>", "/Parent 3 0 R ", "/Prev 4 0 R ", ">> "})},
        {2, 0,
         lines({"<< ", "/Type /Page ", "/Parent 9 0 R ", "/MediaBox [ 0 0 612 792 ] ", ">> "})},
        {9, 0, lines({"<< ", "/Type /Pages ", "/Kids [ 2 0 R ] ", "/Count 1 ", ">> "})},
    };
    std::string image = build_pdf(objects);
    message_log log;
    in_place_job job;
    ASSERT_EQ(prepare_in_place(image, run_settings{}, &job, &log), run_status::ok) << log.text;
    outline_section section;
    measure_section(image, job.map, job.outline, job.numbers, &section);
    std::string whole;
    section_bytes(section, 0, section.size, &whole);
    ASSERT_EQ(static_cast<int64_t>(whole.size()), section.size);
    EXPECT_NE(whole.find("/Title (1 Actions)\r"), std::string::npos);
    EXPECT_NE(whole.find("% between\r"), std::string::npos);
    EXPECT_NE(whole.find("stream\r\nq\rQ\r\nendstream"), std::string::npos);
    for (int64_t step : {1, 3, 17, 64, 1000}) {
        std::string sliced;
        // The last slice is cut short at the section's end, and the slices gather in one string in
        // order.
        for (int64_t from = 0; from < section.size; from += step)
            section_bytes(section, from, std::min(section.size, from + step), &sliced);
        EXPECT_EQ(sliced, whole) << step;
    }
    // Each object's recorded offset is where its header stands.
    for (size_t i = 0; i < job.outline.model.items.size(); ++i) {
        int64_t number = item_number(job.outline.model, job.outline.model.items[i]);
        int64_t offset = -1;
        ASSERT_TRUE(find_table_value(section.bookmark_offsets, number, &offset)) << number;
        // Six is the length of " 0 obj", so for item 4 the seven bytes "4 0 obj" are compared.
        EXPECT_EQ(whole.substr(static_cast<size_t>(offset), std::to_string(number).size() + 6),
                  std::to_string(number) + " 0 obj")
            << number;
    }
}

TEST(section_writer, number_tables_dense_and_spread_agree) {
    for (bool spread : {false, true}) {
        SCOPED_TRACE(spread ? "spread" : "dense");
        number_table table;
        // A slot for each number from 10 to 4000000000 would take far too much memory, while 10 to
        // 12 needs three.
        int64_t highest = spread ? 4000000000 : 12;
        plan_number_table(&table, 10, highest, 3);
        EXPECT_EQ(table.dense, !spread);
        set_table_value(&table, 10, 5);
        set_table_value(&table, highest, 7);
        set_table_value(&table, 10, 6);  // the later one wins
        int64_t value = -1;
        EXPECT_TRUE(find_table_value(table, 10, &value));
        EXPECT_EQ(value, 6);
        EXPECT_TRUE(find_table_value(table, highest, &value));
        EXPECT_EQ(value, 7);
        // Just below the range, unset inside it, just past it, and negative. The lookup of 11 must
        // come before the loop that stores it.
        for (int64_t missing : {int64_t{9}, int64_t{11}, highest + 1, int64_t{-1}})
            EXPECT_FALSE(find_table_value(table, missing, &value)) << missing;
        // Values past 32 bits, and back.
        for (int64_t wide : {int64_t{5000000000}, int64_t{4294967294}, int64_t{3}}) {
            set_table_value(&table, 11, wide);
            EXPECT_TRUE(find_table_value(table, 11, &value));
            EXPECT_EQ(value, wide);
        }
    }
}

}  // namespace
