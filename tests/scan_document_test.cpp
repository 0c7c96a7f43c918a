// The one pass over the file: the outline model, the records and the
// document map it yields.
#include "reading/scan_document.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "reading/pdf_string.h"

namespace {

// A scan's results together with the text they refer to. Titles, keys and objects are spans of
// that text, so a test needs the copy to read them back. Items and records share one index, with
// the root at 0 and the bookmarks behind it.
struct scanned {
    run_status status = run_status::ok;
    document_map map;
    inplace_outline outline;
    message_log log;
    std::string text;
    const outline_item& item(size_t i) const { return outline.model.items[i]; }
    item_values values(size_t i) const { return values_of(outline.model, item(i)); }
    outline_record record(size_t i) const { return record_at(outline, i); }
    size_t size() const { return outline.records.size(); }
};

// Copies the text before scanning, so the offsets found belong to the copy that is returned. The
// tree is linked whatever the status is; a test that expects success has to check the status
// itself.
scanned scan_text(const std::string& pdf) {
    scanned s;
    s.text = pdf;
    s.status = scan_document(s.text, &s.map, &s.outline, &s.log);
    link_outline_tree(&s.outline);
    return s;
}

std::string title_of(const scanned& s, size_t index) {
    return title_bytes(s.outline.model, s.text, s.item(index));
}

// Written depth first from object 3, this gives the root, One (4), One.one (5) and Two (6). Index
// i is therefore object 3 + i, and several tests below count on it.
const std::vector<fixture_bookmark> two_levels = {
    {lit("One"), {{lit("One.one"), {}}}},
    {lit("Two"), {}},
};

std::string linearized_two_levels() {
    outline_fixture_options options;
    options.file.linearized = true;
    return build_outline_pdf(two_levels, options);
}

TEST(scan_document, the_region_runs_from_the_root_to_the_last_item) {
    std::string pdf = linearized_two_levels();
    scanned s = scan_text(pdf);
    ASSERT_EQ(s.status, run_status::ok);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.map.outlines_object, 3);
    EXPECT_EQ(s.map.outline_start, offset_of(pdf, "3 0 obj"));
    // Object 6 is the last item. The search finds the CR that ends its endobj line, and the + 1
    // makes the region's end the first byte of the next header.
    EXPECT_EQ(s.map.outline_end, offset_of(pdf, "\r7 0 obj") + 1);  // the page tree follows
}

// Counts are the file's: closing every bookmark is the writer's business.
TEST(scan_document, items_hold_the_values_as_written) {
    scanned s = scan_text(linearized_two_levels());
    ASSERT_EQ(s.size(), 4u);
    // The root's 3 covers One, One.one and Two; One's 1 covers its single child.
    EXPECT_EQ(s.values(0).count, 3);
    EXPECT_EQ(s.values(1).count, 1);
    EXPECT_EQ(s.record(0).first.number, 4);
    EXPECT_EQ(s.record(0).last.number, 6);
    EXPECT_EQ(s.record(2).parent.number, 4);
    EXPECT_EQ(title_of(s, 2), "One.one");
}

// The links are indexes into the items, not object numbers: One at index 1 has object 6 as its
// next sibling, which is index 3. No sibling is -1.
TEST(scan_document, items_are_linked_by_index) {
    scanned s = scan_text(linearized_two_levels());
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.item(0).first_child, 1);
    EXPECT_EQ(s.item(1).first_child, 2);
    EXPECT_EQ(s.item(1).next_sibling, 3);
    EXPECT_EQ(s.item(3).next_sibling, -1);
}

TEST(scan_document, the_map_of_a_linearized_file) {
    std::string pdf = linearized_two_levels();
    scanned s = scan_text(pdf);
    EXPECT_TRUE(s.map.linearized);
    EXPECT_EQ(s.map.linearized_length.value, static_cast<int64_t>(pdf.size()));
    ASSERT_EQ(s.map.xref_sections.size(), 2u);
    // Sections stand in file order. In a linearized file the first one's /Prev points forward to
    // the second; with appended updates, as in many_sections_and_startxref_records, it points back
    // to the section before.
    EXPECT_EQ(s.map.xref_sections[0].prev.value, s.map.xref_sections[1].keyword_pos);
    EXPECT_EQ(s.map.startxref_records.size(), 2u);
    ASSERT_EQ(s.map.xref_sections[0].subsections.size(), 2u);
    EXPECT_EQ(s.map.xref_sections[0].subsections[1].count, 9);
}

// Lines that hold the keywords, two integers or keys only by accident open
// and close nothing.
TEST(scan_document, accidental_keywords_open_nothing) {
    // The fixture has one xref section of its own, so a row that expects 1 says that its extra
    // object added none. The padded keyword line is the one that adds a second.
    struct row {
        const char* name;
        std::string extra_object;  // the body of object 20, placed before the outline
        size_t sections;
    };
    // clang-format off
    const row rows[] = {
        {"content lines in a stream",
         lines({"<< ", "/Length 40 ", ">> ", "stream\r\n3 0 Td\rxref\r0 1\rtrailer\r<< /Prev 5 >>\r"
                "startxref\r9\rendstream"}),
         1},
        {"stream keyword followed by a line feed",
         lines({"<< /Length 20 >> stream\n3 0 obj\rxref\r0 1\rtrailer\rendstream"}), 1},
        {"an info title that names the keywords",
         lines({"<< ", "/Title (xref and trailer)", "/Subject (startxref)", ">> "}), 1},
        {"a padded keyword line still counts", lines({"<< ", ">> ", "   xref", "0 0 ", "trailer",
                                                      "<< >> "}),
         2},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string pdf = build_outline_pdf(two_levels);
        int64_t at = offset_of(pdf, "3 0 obj");
        // The lines after endobj begin with two integers as a header does, but have no obj behind
        // them. Inserting the object leaves the xref offsets stale, which does not matter to the
        // scan.
        pdf.insert(static_cast<size_t>(at),
                   "20 0 obj\r" + r.extra_object + "\rendobj\r3 0 Td\r0 0 m\r");
        scanned s = scan_text(pdf);
        EXPECT_EQ(s.status, run_status::ok);
        EXPECT_EQ(s.size(), 4u);
        EXPECT_EQ(s.map.xref_sections.size(), r.sections);
        EXPECT_EQ(s.map.startxref_records.size(), 1u);
        // The longer search text is needed because one row has a "3 0 obj" line inside a stream,
        // ahead of the real root; "/Count" in the next lines tells the root apart.
        EXPECT_EQ(s.map.outline_start, offset_of(pdf, "3 0 obj\r<< \r/Count"));
    }
}

// The catalog has no /Outlines, so an object with /Count and /First is not taken for an outline
// root.
TEST(scan_document, nothing_opens_before_the_outlines_line) {
    std::string pdf = build_pdf({{1, 0, lines({"<< ", "/Type /Catalog ", ">> "})},
                                 {0, 0, lines({"<< ", "/Count 2 ", "/First 1 0 R ", ">> "})}});
    scanned s = scan_text(pdf);
    EXPECT_TRUE(s.outline.records.empty());
}

// The catalog's /Outlines must begin its line: a file written with CR LF
// line ends, or with a one-line catalog, has no outline for this tool.
TEST(scan_document, outlines_key_only_at_the_start_of_a_line) {
    std::string pdf = build_outline_pdf(two_levels);
    std::string crlf;
    // This puts an LF behind each CR, so /Outlines no longer follows a CR directly.
    for (char c : pdf) crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(scan_text(crlf).outline.records.empty());
    std::string one_line = pdf;
    // A CR is swapped for a space, one byte for one, so positions found in pdf also hold in
    // one_line.
    one_line.replace(static_cast<size_t>(offset_of(pdf, "/PageMode")) - 1, 1, " ");
    one_line.replace(static_cast<size_t>(offset_of(pdf, "/Outlines")) - 1, 1, " ");
    EXPECT_TRUE(scan_text(one_line).outline.records.empty());
    // The unchanged file still yields its four records, which shows that the two edits above are
    // what made the outline disappear.
    EXPECT_EQ(scan_text(pdf).size(), 4u);
}

// Inside the region an item's key lines are the item's, whatever they hold.
TEST(scan_document, item_keys_win_inside_the_region) {
    // The titles hold words that would open a section or mark a linearized file elsewhere. One
    // section, no /Prev site in it (position -1) and no linearized flag show that none of them
    // reached the document map.
    std::vector<fixture_bookmark> outline = {
        {lit("xref"), {}},
        {lit("trailer >> /Type /Page startxref /Linearized"), {}},
    };
    std::string pdf = build_outline_pdf(outline);
    scanned s = scan_text(pdf);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(title_of(s, 1), "xref");
    EXPECT_EQ(title_of(s, 2), "trailer >> /Type /Page startxref /Linearized");
    EXPECT_EQ(s.record(2).prev.number, 4) << "an item's /Prev is the item's";
    EXPECT_EQ(s.map.xref_sections.size(), 1u);
    EXPECT_EQ(s.map.xref_sections[0].prev.pos, -1);
    EXPECT_FALSE(s.map.linearized);
}

// Line breaks and parentheses depend on the encoding. In a plain title a raw CR is decoded as a
// line feed, but after a UTF-16 mark the CR in 4E 0D is half of a character and is kept. In the
// same way the bare 29 in 01 29 does not close the string, while an escaped parenthesis still
// loses its backslash. Strings with zero bytes are built with an explicit length, since a plain
// literal would end at the first zero.
TEST(scan_document, titles_in_every_form) {
    struct row {
        const char* name;
        std::string value;  // as written after /Title
        title_form kind;
        std::string decoded;
        bool no_space = false;  // written "/Title(" without the space
    };
    const std::string long_title(5000, 'x');
    // clang-format off
    const row rows[] = {
        {"plain", "(Introduction)", title_form::literal, "Introduction"},
        {"no space before the string", "(Intro)", title_form::literal, "Intro", true},
        {"escaped parentheses", "(Nested \\(escaped\\) text)", title_form::literal, "Nested (escaped) text"},
        {"balanced parentheses", "(A (b) c)", title_form::literal, "A (b) c"},
        {"backslash continuation", "(Part one \\\rand two)", title_form::literal, "Part one and two"},
        {"many continuations", "(a\\\rb\\\rc\\\rd)", title_form::literal, "abcd"},
        {"raw line break while open", "(one\rtwo)", title_form::literal, "one\ntwo"},
        {"escaped backslash at the end of the line", "(a\\\\)", title_form::literal, "a\\"},
        {"empty", "()", title_form::literal, ""},
        {"long", "(" + long_title + ")", title_form::literal, long_title},
        {"UTF-16 raw with a CR and escaped paren and backslash",
         std::string("(\xFE\xFF\x4E\x0D\x4E\\)\x4E\\\\)", 12), title_form::literal,
         std::string("\xFE\xFF\x4E\x0D\x4E)\x4E\\", 8)},
        {"UTF-16 raw parens and backslash as low bytes",
         std::string("(\xFE\xFF\x01\x29\x01\x28\x4E\x5C\0A)", 12), title_form::literal,
         std::string("\xFE\xFF\x01\x29\x01\x28\x4E\x5C\0A", 10)},
        {"UTF-16 octal mark", "(\\376\\377\\000A)", title_form::literal, std::string("\xFE\xFF\0A", 4)},
        {"UTF-16LE raw: parens, backslash, CR and LF as low bytes, a paren as a high byte",
         std::string("(\xFF\xFE(\0)\0\\\0\x0D\x4E\x0A\x4E\x29\x04\x41\x29)", 18), title_form::literal,
         std::string("\xFF\xFE(\0)\0\\\0\x0D\x4E\x0A\x4E\x29\x04\x41\x29", 16)},
        {"UTF-16LE raw with escaped paren and backslash",
         std::string("(\xFF\xFE\\)\x4E\\\\\0)", 10), title_form::literal,
         std::string("\xFF\xFE)\x4E\\\0", 6)},
        {"UTF-16LE octal mark", "(\\377\\376A\\000)", title_form::literal, std::string("\xFF\xFE" "A\0", 4)},
        {"hex UTF-16LE", "<FFFE4100>", title_form::hex, std::string("\xFF\xFE" "A\0", 4)},
        {"hex", "<48 69>", title_form::hex, "Hi"},
        {"hex UTF-16", "<FEFF0041>", title_form::hex, std::string("\xFE\xFF\0A", 4)},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<fixture_bookmark> outline = {{r.value, {}}};
        std::string pdf = build_outline_pdf(outline);
        // The scan needs no offsets, so a byte can go.
        if (r.no_space) pdf.replace(static_cast<size_t>(offset_of(pdf, "/Title (")), 8, "/Title(");
        scanned s = scan_text(pdf);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s.item(1).title, r.kind);
        EXPECT_EQ(title_of(s, 1), r.decoded);
        // The parent is read from a key behind the title, so a title that ended too early or too
        // late would most likely spoil it.
        EXPECT_EQ(s.record(1).parent.number, 3) << "the walk is in step after the title";
    }
}

// A reference in place of a string does not cost the item: it stays in the outline with the form
// "other", and the log holds the one warning.
TEST(scan_document, a_title_that_is_not_a_string_is_left_with_a_warning) {
    std::string pdf = build_outline_pdf({{"7 0 R", {}}});
    scanned s = scan_text(pdf);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.item(1).title, title_form::other);
    EXPECT_EQ(s.log.text, "WARNING: the title of object 4 is not a string and stays as it is\n");
}

TEST(scan_document, generations_and_large_numbers_are_kept) {
    outline_fixture_options options;
    options.generation = 2;
    // Past 2147483647, the largest signed 32-bit value. The root takes 3000000000 and One.one
    // 3000000002, so One's next is 3000000003, while the link to it is still the small index 3.
    options.first_outline_number = 3000000000;
    std::string pdf = build_outline_pdf(two_levels, options);
    scanned s = scan_text(pdf);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.values(0).object_number, 3000000000);
    EXPECT_EQ(s.values(0).generation, 2);
    EXPECT_EQ(s.record(1).next.number, 3000000003);
    EXPECT_EQ(s.record(1).next.generation, 2);
    EXPECT_EQ(s.item(1).next_sibling, 3);
}

// Twelve updates on top of the original file give 13 sections and 13 startxref records, so earlier
// ones are kept and not replaced by the newest.
TEST(scan_document, many_sections_and_startxref_records) {
    std::string pdf = build_outline_pdf(two_levels);
    for (int i = 0; i < 12; ++i) pdf = append_update(pdf, {{60 + i, 0, "<< >> "}}, 1, 80);
    scanned s = scan_text(pdf);
    EXPECT_EQ(s.map.xref_sections.size(), 13u);
    EXPECT_EQ(s.map.startxref_records.size(), 13u);
    EXPECT_EQ(s.map.xref_sections[12].prev.value, s.map.xref_sections[11].keyword_pos);
}

// Keys, values and keywords are found without line breaks or spaces between them. The numbers are
// taken as written and not checked against the file: /L says 999 although the text is far shorter.
TEST(scan_document, one_line_trailer_and_linearization_dictionary) {
    std::string pdf =
        "%PDF-1.4\r1 0 obj << /Linearized 1 /L 999 /T 555 /E 444 >> endobj\r"
        "xref\r0 1\r0000000000 65535 f\r\ntrailer<</Size 9/Prev 100>>\rstartxref 123\r%%EOF\r";
    scanned s = scan_text(pdf);
    EXPECT_EQ(s.map.linearized_length.value, 999);
    EXPECT_EQ(s.map.main_xref_offset.value, 555);
    EXPECT_EQ(s.map.first_page_end.value, 444);
    ASSERT_EQ(s.map.xref_sections.size(), 1u);
    EXPECT_EQ(s.map.xref_sections[0].prev.value, 100);
    // ">>" follows the 100 directly, so a longer number would have no spare bytes to grow into.
    EXPECT_EQ(s.map.xref_sections[0].prev.room, 0);
    ASSERT_EQ(s.map.startxref_records.size(), 1u);
    EXPECT_EQ(s.map.startxref_records[0].value, 123);
}

// A dictionary that lost its value and its ">>" before the next header: the
// header's number is no value, and patching it would rename the object.
TEST(scan_document, a_header_is_never_taken_for_a_value) {
    // Each of the three places lacks its number and has a header as the next thing to read: 2 0
    // obj after /L and its comment, 3 0 obj after /Prev, 4 0 obj after startxref. A site's
    // negative position means that no number was found; the xref section itself still counts.
    std::string pdf =
        "%PDF-1.4\r1 0 obj\r<< /Linearized 1 /L %lost\r2 0 obj\r<< >>\rendobj\r"
        "xref\r0 1\r0000000000 65535 f\r\ntrailer\r<< /Prev\r3 0 obj\r<< >>\rendobj\r"
        "startxref\r4 0 obj\r<< >>\rendobj\r%%EOF\r";
    scanned s = scan_text(pdf);
    EXPECT_LT(s.map.linearized_length.pos, 0);
    ASSERT_EQ(s.map.xref_sections.size(), 1u);
    EXPECT_LT(s.map.xref_sections[0].prev.pos, 0);
    EXPECT_TRUE(s.map.startxref_records.empty());
}

// A rewrite would drop a comment between keys, and with it text the line
// reader saw as a line of its own (after a zero byte, say); a bare word as a
// value, written on a line of its own, could become the line reader's xref;
// keys written in another order could put another /Outlines line last.
TEST(scan_document, dictionaries_a_rewrite_would_change_are_carried_over_as_they_stand) {
    // Each title text replaces the 12 bytes of "/Title (Two)". The comment row passes its length
    // of 16 because it holds a zero byte.
    struct row {
        const char* name;
        std::string title;
    };
    const row rows[] = {
        {"a comment", std::string("/Title %\0x\r(Two)", 16)},
        {"a bare word as a value", "/X xref /Title (Two)"},
        {"a string over an /Outlines line", "/Title (Two\r/Outlines 9 0 R)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string pdf = build_outline_pdf(two_levels);
        size_t at = pdf.find("/Title (Two)");
        ASSERT_NE(at, std::string::npos);
        pdf.replace(at, 12, r.title);
        scanned s = scan_text(pdf);
        ASSERT_EQ(s.status, run_status::ok);
        bool found = false;
        // The replacement starts where the old title did, so this position still lies in the same
        // object even though the bytes behind it have moved. The loop uses it to pick the record
        // whose object, end excluded, covers it.
        int64_t place = static_cast<int64_t>(at);
        for (size_t i = 0; i < s.size(); ++i) {
            outline_record record = s.record(i);
            if (record.object.start > place || place >= record.object.end) continue;
            found = true;
            // A false flag marks an object to be copied as it stands instead of being written anew
            // from its keys.
            EXPECT_FALSE(record.dictionary);
        }
        // Without this the test would pass when no record covers the title at all.
        EXPECT_TRUE(found);
    }
}

TEST(scan_document, truncated_titles_stop_at_the_end_of_the_buffer) {
    std::string pdf = build_outline_pdf(two_levels);
    // The text ends inside an open UTF-16 string, right after a backslash with nothing left to
    // escape, and inside an open hex string. In each case object 4 has begun and has no endobj, so
    // the scan refuses and names the object's header offset.
    for (const std::string& cut : {std::string("/Title (\xFE\xFF\0A", 12),
                                   std::string("/Title (One\\"), std::string("/Title <FEFF")}) {
        SCOPED_TRACE(cut);
        std::string truncated =
            pdf.substr(0, static_cast<size_t>(offset_of(pdf, "/Title (One"))) + cut;
        scanned s = scan_text(truncated);
        EXPECT_EQ(s.status, run_status::refused);
        EXPECT_EQ(last_line(s.log.text), "Error - object 4 at offset " +
                                             std::to_string(offset_of(pdf, "\r4 0 obj") + 1) +
                                             " in the outline region has no endobj\n");
    }
}

TEST(scan_document, a_million_bookmarks_are_read_and_linked) {
    // The bookmarks are all on one level. With the root there are 1000001 records, and the second
    // to last item must link to index 1000000, the last.
    std::vector<fixture_bookmark> outline(1000000, {lit("Section"), {}});
    std::string pdf = build_outline_pdf(outline);
    scanned s = scan_text(pdf);
    ASSERT_EQ(s.size(), 1000001u);
    EXPECT_EQ(s.item(999999).next_sibling, 1000000);
}

}  // namespace

namespace {

// Values past the widths a record or an item packs (16-bit generations,
// 32-bit counts, long values, long gaps, keys far into their object) are
// read as written, and the rewrite keeps them.
TEST(scan_document, values_too_wide_to_pack_are_kept_exactly) {
    // The /Dest is over 300 bytes long. The title of 70000 bytes pushes the /C behind it more than
    // 65535 bytes into its object, past what 16 bits can count.
    std::string long_dest = "/Dest [ 2 0 R /XYZ " + std::string(300, '7') + " 0 0 ] ";
    std::string long_title = "/Title (" + std::string(70000, 'x') + ")\r/C [ 1 0 0 ] ";
    struct row {
        const char* name;
        std::string from, to;  // in the fixture's text
        // The one row with a generation leaves from and to empty, as the fixture itself writes the
        // generation into headers and references.
        int64_t generation = 0;
    };
    const row rows[] = {
        {"generation past 16 bits", "", "", 70000},
        {"count past 32 bits", "/Count 1 ", "/Count 5000000000 "},
        {"a long /Dest", "/Dest [ 2 0 R /Fit ] \r/Parent 4", long_dest + "\r/Parent 4"},
        {"a long gap before a header", "\r5 0 obj", "\r%" + std::string(40, '-') + "\r5 0 obj"},
        {"a key far into its object", "/Title (One.one)", long_title},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        outline_fixture_options options;
        options.generation = r.generation;
        std::string pdf = build_outline_pdf(two_levels, options);
        if (!r.from.empty()) {
            size_t at = pdf.find(r.from);
            ASSERT_NE(at, std::string::npos);
            pdf.replace(at, r.from.size(), r.to);
            // The edit has moved what follows it, so the old table is cut off and a bare xref line
            // is left behind the objects.
            pdf = pdf.substr(0, pdf.find("xref")) + "xref\r";  // offsets unused here
        }
        scanned s = scan_text(pdf);
        ASSERT_EQ(s.status, run_status::ok) << s.log.text;
        ASSERT_EQ(s.size(), 4u);
        // At least one value must have gone to the wide storage; otherwise the row would pass
        // without testing it.
        EXPECT_FALSE(s.outline.wide_records.empty() && s.outline.model.wide.empty());
        for (size_t i = 0; i < s.size(); ++i) {
            outline_record record = s.record(i);
            EXPECT_EQ(s.values(i).generation, r.generation) << i;
            // An object's span starts at its own number and ends just behind "endobj" and its CR.
            // In the row with the long gap, the comment before object 5 must therefore stay
            // outside the span.
            EXPECT_TRUE(s.text.compare(static_cast<size_t>(record.object.start),
                                       std::to_string(3 + i).size() + 1,
                                       std::to_string(3 + i) + " ") == 0)
                << i;
            EXPECT_EQ(s.text.compare(static_cast<size_t>(record.object.end) - 7, 7, "endobj\r"), 0)
                << i;
            // The root is left out because it has no parent.
            if (i > 0) {
                EXPECT_EQ(record.parent.generation, r.generation) << i;
            }
        }
        EXPECT_EQ(s.values(1).count, r.from == "/Count 1 " ? 5000000000 : 1);
        outline_record two = s.record(2);
        std::string_view dest = span_text(s.text, two.dest);
        // One.one is the one item whose parent is 4, so the row's edit hits its /Dest. Gluing the
        // text around the span back on shows that the span ends at the bracket, without the space
        // behind it.
        EXPECT_EQ("/Dest " + std::string(dest) + " \r/Parent 4",
                  r.to.starts_with("/Dest") ? r.to : "/Dest [ 2 0 R /Fit ] \r/Parent 4");
        if (r.to == long_title) {
            // /C has no field of its own in the record, so it is the single entry in the range of
            // other keys, and its span must be exact despite the distance.
            ASSERT_EQ(two.other_end - two.other_begin, 1);
            EXPECT_EQ(span_text(s.text, other_key(s.outline, two, two.other_begin)),
                      "/C [ 1 0 0 ]");
            EXPECT_EQ(title_of(s, 2).size(), 70000u);
        }
    }
}

}  // namespace
