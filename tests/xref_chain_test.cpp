/*
 * Checks how cross-reference sections are found and how their entries are read, found again and
 * rewritten by an in-place run. Two tests build small PDFs in memory, change a few bytes, prepare
 * a job from them, then give the same bytes to a full run. The job's positions therefore belong to
 * the input, while the offsets are judged in the output, where object_at must find the object an
 * entry names. The other two tests feed short texts straight to read_xref_entry and
 * last_startxref. The byte edits search for the CR line ends that the builder writes.
 */
#include "reading/xref_chain.h"

#include <gtest/gtest.h>

#include "front/in_place_job.h"
#include "pdf_builder.h"
#include "reading/xref_entries.h"

namespace {

const std::vector<fixture_bookmark> outline = {{lit("Alpha"), {{lit("Alpha one"), {}}}},
                                               {lit("Beta"), {}}};

// A linearized file whose last startxref names the main section, and whose
// first-page section follows the linearization dictionary after a form
// feed: a reader finds it by its place, the line pass not at all.
std::string first_page_off_the_line_start() {
    outline_fixture_options options;
    options.file.linearized = true;
    std::string pdf = build_outline_pdf(outline, options);
    // The last match is the main section, since a linearized file has its first-page section near
    // the front. Adding 1 steps over the CR to the keyword itself.
    size_t main_xref = pdf.rfind("\rxref\r") + 1;
    size_t value = pdf.rfind("startxref\r") + 10;
    // The new number may differ in length from the old one. That is harmless here because the
    // value stands after both sections, so nothing an offset points at moves.
    pdf.replace(value, pdf.find('\r', value) - value, std::to_string(main_xref));
    // Index 6 is the CR right after the first "endobj". One byte replaces one byte, so all offsets
    // stay as they were.
    pdf[pdf.find("endobj\r") + 6] = '\f';
    return pdf;
}

TEST(xref_chain, the_first_page_section_is_found_by_its_place_and_relocated) {
    std::string pdf = first_page_off_the_line_start();
    in_place_job job;
    message_log log;
    ASSERT_EQ(prepare_in_place(pdf, run_settings{}, &job, &log), run_status::ok) << log.text;
    ASSERT_EQ(job.chain.links.size(), 2u);
    EXPECT_EQ(job.chain.links[0].source, link_source::startxref);
    EXPECT_EQ(job.chain.links[1].source, link_source::position);
    // The form feed put in by hand marks the spot, and the keyword starts one byte after it.
    EXPECT_EQ(job.chain.links[1].keyword, static_cast<int64_t>(pdf.find("\fxref") + 1));

    in_place_memory_run run = run_in_place_in_memory(pdf, run_settings{});
    ASSERT_EQ(run.status, run_status::ok) << run.messages;
    // Every entry of the first-page section finds its object in the output.
    xref_cursor cursor;
    int64_t keyword = 0;
    // The offset comes from the job prepared on the input and is used on the output as it stands,
    // with no shift added.
    ASSERT_TRUE(open_xref_section(run.output, job.chain.links[1].offset, &cursor, &keyword));
    int found = 0;
    for (;;) {
        xref_entry entry;
        xref_step step = next_xref_step(&cursor, &entry);
        // A broken step must end the test, as the loop otherwise leaves only at the trailer.
        ASSERT_NE(step, xref_step::broken);
        if (step == xref_step::trailer) break;
        if (step != xref_step::entry || !entry.in_use) continue;
        EXPECT_TRUE(object_at(run.output, entry.offset.value, entry.object_number))
            << entry.object_number;
        ++found;
    }
    // Without this count, a section with no entries in use would pass unnoticed.
    EXPECT_GT(found, 5);
}

// Entries are not kept but found again where they were read: evenly spaced
// by their step, unevenly (a comment, extra line ends) by the positions
// listed. Each is read again as the line pass read it, and the output's
// entries still find their objects.
TEST(xref_chain, entries_are_read_again_where_they_were_read) {
    std::string even = build_outline_pdf(outline);
    size_t table = even.rfind("\rxref\r") + 1;
    // Object 0's entry ends in "f", so the first two matches close the entries of objects 1 and 2.
    // Adding 4 passes " n" and CR LF, to where object 3's entry starts.
    size_t third = even.find(" n\r\n", even.find(" n\r\n", table) + 1) + 4;
    struct row {
        const char* name;
        std::string pdf;
        bool listed;
    };
    // The second row puts 11 bytes before object 3's entry, so it starts 31 bytes after object 2's
    // instead of 20. The bytes go in after the xref keyword, so the table's position holds for
    // both rows.
    const row rows[] = {
        {"even", even, false},
        {"a comment and a line end among them",
         even.substr(0, third) + "%comment\r \r" + even.substr(third), true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string& pdf = r.pdf;
        in_place_job job;
        message_log log;
        ASSERT_EQ(prepare_in_place(pdf, run_settings{}, &job, &log), run_status::ok) << log.text;
        const xref_subsection& sub = job.map.xref_sections.back().subsections.back();
        // A negative value means that no positions are listed and the even step is enough.
        EXPECT_EQ(sub.listed >= 0, r.listed);
        ASSERT_EQ(sub.count, 7);
        xref_cursor cursor;
        int64_t keyword = 0;
        ASSERT_TRUE(open_xref_section(pdf, static_cast<int64_t>(table), &cursor, &keyword));
        xref_entry entry;
        for (int64_t i = -3; i < sub.count; ++i) {  // "0 1", its entry, then "1 7"
            ASSERT_NE(next_xref_step(&cursor, &entry), xref_step::broken);
            if (i < 0) continue;
            xref_entry again = xref_entry_at(pdf, job.map, sub, i);
            EXPECT_EQ(again.offset.pos, entry.offset.pos) << i;
            EXPECT_EQ(again.offset.value, entry.offset.value) << i;
            EXPECT_EQ(again.object_number, entry.object_number) << i;
            // A position inside the entry, here three bytes into its offset digits, must lead back
            // to the entry's own index.
            EXPECT_EQ(xref_entry_before(job.map, sub, entry.offset.pos + 3), i);
        }
        in_place_memory_run run = run_in_place_in_memory(pdf, run_settings{});
        ASSERT_EQ(run.status, run_status::ok) << run.messages;
        for (int64_t i = 0; i < sub.count; ++i) {
            // The table follows the objects, so its entries sit further on in the output by as
            // much as the file grew.
            int64_t pos = xref_entry_pos(job.map, sub, i) +
                          static_cast<int64_t>(run.output.size() - pdf.size());
            int64_t offset = std::stoll(run.output.substr(static_cast<size_t>(pos), 10));
            EXPECT_TRUE(object_at(run.output, offset, sub.first_object + i)) << i;
        }
    }
}

// Entries as tables write them are read without tokens; anything else, to
// the same result, with them.
TEST(xref_chain, an_entry_reads_as_its_tokens) {
    struct row {
        const char* name;
        std::string text;
        bool read;
        int64_t start, width, offset, generation;
        bool in_use;
    };
    // clang-format off
    const row rows[] = {
        {"CR LF", "0123456789 00007 n\r\n", true, 0, 10, 123456789, 7, true},
        {"space LF, the widest", "9999999999 65535 f \n", true, 0, 10, 9999999999, 65535, false},
        {"white space first", " \r\n0000000042 00000 n\r\n", true, 3, 10, 42, 0, true},
        {"a comment first", "% c\r0000000042 00001 n", true, 4, 10, 42, 1, true},
        {"at the end of the text", "0000000042 00000 n", true, 0, 10, 42, 0, true},
        {"short fields", "42 0 n\r\n", true, 0, 2, 42, 0, true},
        {"eleven digits", "12345678901 00000 n\r\n", true, 0, 11, 12345678901, 0, true},
        {"a letter in the generation", "0000000042 0000a n\r\n", false, 0, 0, 0, 0, false},
        {"a longer flag", "0000000042 00000 nx", false, 0, 0, 0, 0, false},
        {"no flag", "0000000042 00000 \r\n", false, 0, 0, 0, 0, false},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xref_entry entry;
        int64_t after = 0;
        ASSERT_EQ(read_xref_entry(r.text, 0, &entry, &after), r.read);
        // The remaining fields of a refused row are placeholders and are not compared.
        if (!r.read) continue;
        EXPECT_EQ(entry.offset.pos, r.start);
        EXPECT_EQ(entry.offset.width, r.width);
        EXPECT_EQ(entry.offset.value, r.offset);
        EXPECT_EQ(entry.offset.room, 0);
        EXPECT_EQ(entry.generation, r.generation);
        EXPECT_EQ(entry.in_use, r.in_use);
        // Reading stops just past the flag and leaves the line end alone: "42 0 n" followed by CR
        // LF gives 6.
        EXPECT_EQ(after, static_cast<int64_t>(r.text.find_last_of("nf")) + 1);
    }
    // A byte next to the digits, in any place of the offset or generation,
    // makes no entry.
    for (char c : std::string("/:?@O\xb0")) {
        // Index 10 is left out because it is the space between the two numbers; 16 and 17 are the
        // second space and the flag.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}) {
            std::string text = "0000000042 00000 n\r\n";
            text[static_cast<size_t>(i)] = c;
            xref_entry entry;
            int64_t after = 0;
            EXPECT_FALSE(read_xref_entry(text, 0, &entry, &after)) << text;
        }
    }
}

TEST(xref_chain, the_last_startxref_is_searched_back_from_the_end) {
    struct row {
        const char* name;
        std::string text;
        int64_t at;
    };
    // The keyword need not start a line, and the result is its own position, not its number's: in
    // the second row 9 + 1 + 1 + 1 bytes come before the last one, giving 12. With none found, the
    // result is -1.
    const row rows[] = {
        {"after a control byte", ">>\x17startxref\r12\r%%EOF", 3},
        {"the last of two", "startxref\r1\rstartxref 2\r", 12},
        {"one without a number is passed over", "startxref 7\rstartxref\r%%EOF", 0},
        {"none", "xref\r%%EOF", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(last_startxref(r.text), r.at);
    }
}

}  // namespace
