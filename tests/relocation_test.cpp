/*
 * Tests how offsets in a PDF are rewritten when the outline region is replaced by a section of
 * another size. The first test checks the text a single number becomes in its field. The next two
 * build a document map by hand over a blank image and pass it to relocate_offsets, once to compare
 * the laid-out output and once to see a refusal. The last runs the whole in-place job in memory on
 * a file in which one number has two roles.
 */
#include "output/relocation.h"

#include <gtest/gtest.h>

#include "front/dialogue_lines.h"
#include "front/in_place_job.h"
#include "output/output_plan.h"
#include "pdf_builder.h"
#include "reading/xref_entries.h"

namespace {

// With zero_pad the value must fit the field's own digits: eleven digits are refused at width 10
// although the room is 3. Without it a shorter value is filled up with spaces, and a longer one
// may spread into the room, as 10000 does with width 4 and room 1.
TEST(relocation, patch_widths) {
    struct row {
        const char* name;
        int64_t width;
        int64_t room;
        bool zero_pad;
        int64_t value;
        bool fits;
        std::string text;
    };
    // clang-format off
    const row rows[] = {
        {"same width", 3, 0, false, 512, true, "512"},
        {"fewer digits padded with spaces", 4, 0, false, 999, true, "999 "},
        {"more digits take the room", 4, 1, false, 10000, true, "10000"},
        {"more digits and no room", 4, 0, false, 10000, false, ""},
        {"entry offsets keep ten digits", 10, 0, true, 212, true, "0000000212"},
        {"an entry offset beyond ten digits", 10, 3, true, 12345678901, false, ""},
        {"the widest ten-digit offset", 10, 0, true, 9999999999, true, "9999999999"},
        {"one past it", 10, 0, true, 10000000000, false, ""},
        {"any offset fits nineteen digits", 19, 0, true, INT64_MAX, true, "9223372036854775807"},
        {"a short entry field", 2, 0, true, 150, false, ""},
        {"negative entry offset", 10, 0, true, -1, false, ""},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        number_site site;
        site.pos = 7;
        site.width = r.width;
        site.room = r.room;
        number_patch patch;
        ASSERT_EQ(make_patch(site, r.value, r.zero_pad, &patch), r.fits);
        if (!r.fits) continue;
        EXPECT_EQ(patch.pos, 7);
        EXPECT_EQ(patch_text(patch), r.text);
        // The patch covers the padding too: 999 in a field of 4 gives "999 " and a width of 4, so
        // no old digit stays behind.
        EXPECT_EQ(patch.width, static_cast<int64_t>(r.text.size()));
    }
}

// The region from 100 to 150 becomes a section of 62 bytes: 12 more.
TEST(relocation, offsets_behind_inside_and_before_the_region) {
    std::string image(700, ' ');
    document_map map;
    map.outline_start = 100;
    map.outline_end = 150;
    map.outlines_object = 5;
    // Writes the value into the image, zero-padded to the width, and returns a site that describes
    // it, so that image and map agree. The value must not have more digits than the width, or the
    // unsigned subtraction wraps.
    auto put = [&](int64_t pos, int64_t width, int64_t value) {
        std::string digits = std::to_string(value);
        digits = std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
        image.replace(static_cast<size_t>(pos), digits.size(), digits);
        number_site site;
        site.pos = pos;
        site.width = width;
        site.value = value;
        return site;
    };
    xref_section& section = map.xref_sections.emplace_back();
    xref_subsection& sub = section.subsections.emplace_back();
    sub.loaded = true;
    sub.first_object = 5;
    // Objects 5 to 10, in order: behind the region, at its end, inside it, before it, at its
    // start, and a free entry. The shift is 62 - 50 = 12, so 200 becomes 212 and 150 becomes 162,
    // while 80, 100 and the free entry's 300 stay.
    const int64_t offsets[] = {200, 150, 120, 80, 100, 300};
    for (int i = 0; i < 6; ++i) {
        int64_t at = 400 + 20 * i;
        put(at, 10, offsets[i]);
        image.replace(static_cast<size_t>(at + 10), 8,
                      i == 2   ? " 00002 n"
                      : i == 5 ? " 00000 f"
                               : " 00000 n");
        add_xref_entry(&map, &sub, at, at + 18);
    }
    section.prev = put(20, 3, 500);
    map.main_xref_offset = put(30, 3, 400);
    map.first_page_end = put(40, 2, 90);
    map.linearized_length = put(50, 3, 600);
    outline_section outline;
    outline.bytes = std::string(62, 'S');
    outline.size = 62;
    // Object 7 begins 30 bytes into the new section, so its entry becomes 100 + 30 = 130 and not
    // 120 + 12.
    set_table_value(&outline.bookmark_offsets, 7, 30);
    patch_set patches;
    message_log log;
    ASSERT_EQ(relocate_offsets(image, map, outline, &patches, &log), run_status::ok);
    EXPECT_EQ(in_place_lines(log),
              "New bookmark section is 12 bytes larger\nUpdating cross references\n");
    output_plan plan;
    lay_out_plan(image, {map.outline_start, map.outline_end}, outline, std::move(patches), &plan);
    std::string out = plan_to_string(plan, image);
    ASSERT_EQ(out.size(), image.size() + 12);
    EXPECT_EQ(out.substr(100, 62), std::string(62, 'S'));
    auto at = [&](int64_t pos, size_t width) {
        return out.substr(static_cast<size_t>(pos), width);
    };
    // The numbers at 20 to 50 stand before the region and are found where they were. Their values
    // follow the target: 500, 400 and 600 lie behind the region and grow by 12, and 90 does not.
    EXPECT_EQ(at(20, 3), "512");
    EXPECT_EQ(at(30, 3), "412");
    EXPECT_EQ(at(40, 2), "90");
    EXPECT_EQ(at(50, 3), "612");
    const char* entries[] = {"0000000212", "0000000162", "0000000130",
                             "0000000080", "0000000100", "0000000300"};
    // The table itself lies behind the region, so its entries are looked up 12 bytes further on,
    // at 412 instead of 400.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(at(412 + 20 * i, 10), entries[i]) << i;
}

// Object 3's entry points at 120, inside the region, but bookmark_offsets is empty and gives it no
// new place. The size line comes from 1 - 50 = -49 and stays in the log ahead of the error.
TEST(relocation, an_entry_inside_the_region_without_its_object_is_refused) {
    std::string image(300, ' ');
    image.replace(200, 18, "0000000120 00000 n");
    document_map map;
    map.outline_start = 100;
    map.outline_end = 150;
    map.outlines_object = 5;
    xref_subsection& sub = map.xref_sections.emplace_back().subsections.emplace_back();
    sub.loaded = true;
    sub.first_object = 3;
    add_xref_entry(&map, &sub, 200, 218);
    outline_section outline;
    outline.bytes = "x";
    outline.size = 1;
    patch_set patches;
    message_log log;
    EXPECT_EQ(relocate_offsets(image, map, outline, &patches, &log), run_status::refused);
    EXPECT_EQ(in_place_lines(log),
              "New bookmark section is -49 bytes larger\nUpdating cross references\n"
              "error object range 3 vs 5\n"
              "Error - xref_object=3 does not have a bookmark_offsets entry\n");
}

// A file whose only startxref stands in a comment inside its table, so that
// its value is also an entry's offset (pointing at the table itself): the
// number is patched once when both readings write the same text, and the
// file is refused when they do not.
TEST(relocation, a_startxref_value_that_is_also_an_entry) {
    std::string base = build_outline_pdf({{lit("Alpha"), {{lit("Alpha one"), {}}}}});
    // The leading CR keeps the search from matching the end of "startxref"; the + 1 steps over it
    // to the keyword.
    size_t table = base.rfind("\rxref\r") + 1;
    size_t trailer = base.find("trailer", table);
    size_t startxref = base.rfind("startxref");
    struct row {
        const char* name;
        std::string offset;  // the entry's offset field
        std::string error;   // "" when the output is written
    };
    const std::string ten =
        std::string(10 - std::to_string(table).size(), '0') + std::to_string(table);
    // "99 1 \r" is 6 bytes and "%startxref\r" is 11, which makes 17.
    const int64_t at = static_cast<int64_t>(trailer) + 17;  // after "99 1 \r%startxref\r"
    const row rows[] = {
        {"as wide as it needs: both write the same", std::to_string(table), ""},
        {"ten digits: an entry's zeros, a startxref's spaces", ten,
         "Error - the number at offset " + std::to_string(at) + " is read two ways\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The base is cut at its own startxref, so the one in the comment is the last left. The
        // offset field after it is at once the value of that startxref and the start of object
        // 99's entry.
        std::string pdf = base.substr(0, trailer) + "99 1 \r%startxref\r" + r.offset +
                          " 00000 n\r\n" + base.substr(trailer, startxref - trailer);
        in_place_memory_run run = run_in_place_in_memory(pdf, run_settings{});
        if (!r.error.empty()) {
            EXPECT_EQ(run.status, run_status::refused);
            EXPECT_TRUE(run.messages.ends_with(r.error)) << run.messages;
            continue;
        }
        ASSERT_EQ(run.status, run_status::ok) << run.messages;
        // If the output is shorter the unsigned difference wraps, and the cast brings it back to
        // the negative shift.
        int64_t moved = static_cast<int64_t>(run.output.size() - pdf.size());
        std::string value = std::to_string(static_cast<int64_t>(table) + moved);
        EXPECT_EQ(run.output.substr(static_cast<size_t>(at + moved), value.size() + 7),
                  value + " 00000 ");
    }
}

}  // namespace
