// Malformed and hostile files: no crash, no hang, and either a clear message
// or an output the tool's own reader reads back.
#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"
#include "front/in_place_job.h"
#include "pdf_builder.h"

namespace {

run_settings settings(bool close_all, int32_t skip,
                      int32_t last_decimal = no_annexes_last_decimal) {
    run_settings s;
    s.close_all = close_all;
    s.skip_count = skip;
    s.last_decimal = last_decimal;
    return s;
}

// A run ended cleanly: an output that reads back, or one of the known ends.
void expect_clean_end(const in_place_memory_run& run) {
    std::string last = last_line(run.messages);
    switch (run.status) {
        case run_status::ok: {
            ASSERT_FALSE(run.output.empty());
            // The output goes back in as a new input. A skip of INT32_MAX is above the item count
            // of every file here, so the second run tests reading and not another numbering.
            in_place_memory_run again =
                run_in_place_in_memory(run.output, settings(false, INT32_MAX));
            EXPECT_EQ(again.status, run_status::ok) << again.messages;
            break;
        }
        case run_status::no_bookmarks: EXPECT_EQ(last, "No bookmarks found!\n"); break;
        case run_status::no_first_item: EXPECT_EQ(last.rfind("index builder called", 0), 0u); break;
        case run_status::refused: EXPECT_EQ(last.rfind("Error - ", 0), 0u) << last; break;
        default: ADD_FAILURE() << "unexpected status " << static_cast<int>(run.status);
    }
    // Any end but ok must leave the output empty, so that no half-made file can pass for a result.
    if (run.status != run_status::ok) {
        EXPECT_TRUE(run.output.empty());
    }
}

// Cuts one small file at each length from 0 to its full size. The expected status is left open,
// since the place of the cut decides it: expect_clean_end takes any of the known ends.
TEST(hostile, truncation_at_every_byte) {
    outline_fixture_options options;
    options.file.linearized = true;
    // Three title forms get cut through: plain literals, a UTF-16 literal with its byte order
    // mark, and a hex string. The length 4 is given because the text holds a NUL, where a plain C
    // string would end.
    std::string pdf = build_outline_pdf({{lit("One"), {{lit("One.one"), {}}}},
                                         {lit(std::string("\xFE\xFF\0B", 4)), {}},
                                         {"<FEFF0043>", {}}},
                                        options);
    for (size_t cut = 0; cut <= pdf.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string part = pdf.substr(0, cut);
        // Even cuts run with close_all on and odd ones with it off, which tries both modes without
        // running each cut twice.
        expect_clean_end(run_in_place_in_memory(part, settings(cut % 2 == 0, 0)));
    }
}

// Neither reader finds an outline in these, or the general one cannot read them.
TEST(hostile, degenerate_files_end_with_no_output) {
    const std::string files[] = {"", std::string(5000, '\r'), std::string(5000, '\0'),
                                 std::string(5000, '\n'), "%PDF-1.4\r%%EOF\r"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        std::string dir = make_temp_dir();
        write_file(dir + "/bad.pdf", file);
        tool_run run = run_tool(dir, "bad.pdf\nn\n0\n0\n");
        EXPECT_EQ(run.status, 254);
        std::string last = last_line(run.stdout_text);
        EXPECT_TRUE(last == "No bookmarks found!\n" ||
                    last.rfind("Error - the file is damaged", 0) == 0)
            << last;
        // The input must be unchanged to the byte and stand alone in its directory, so neither an
        // output nor a temporary file may stay behind.
        EXPECT_EQ(read_file(dir + "/bad.pdf"), file);
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"bad.pdf"});
    }
}

// A small outline whose objects are written by hand.
std::string outline_file(const std::vector<std::string>& items,
                         const std::string& root_extra = "") {
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<< ", "/Type /Catalog ", "/Outlines 3 0 R ", ">> "})},
        {3, 0, lines({"<< ", "/Type /Outlines ", "/First 4 0 R ", root_extra + ">> "})},
    };
    // Items are numbered 4, 5 and so on by position, so the root's /First 4 0 R is items[0], and a
    // row that means its second item writes 5 0 R.
    for (size_t i = 0; i < items.size(); ++i)
        objects.push_back({static_cast<int64_t>(4 + i), 0, items[i]});
    return build_pdf(objects);
}

TEST(hostile, malformed_outlines) {
    // The refusals quote byte offsets, so they depend on the exact bytes of the fixed objects in
    // outline_file: the outline root starts at 72 and takes 54 bytes, which puts object 4 at 126.
    // In the row with the large /Next, object 4 takes 56 more, hence 182. A change to those
    // objects moves the numbers.
    struct row {
        const char* name;
        std::string pdf;
        run_status status;
        std::string refusal = "";  // the last line of a refused run
    };
    // 2147483648 is INT32_MAX + 1, and its row puts it in both the root and the item. The /Next in
    // the row after is 4294967301, or 2^32 + 5, which cut to 32 bits would name object 5.
    const std::string big = "/Count 2147483648 ";
    // clang-format off
    const row rows[] = {
        {"self reference", outline_file({lines({"<< ", "/Title (a)", "/Next 4 0 R ", "/First 4 0 R ", ">> "})}),
         run_status::ok},
        {"a cycle of siblings",
         outline_file({lines({"<< ", "/Title (a)", "/Next 5 0 R ", ">> "}),
                       lines({"<< ", "/Title (b)", "/Next 4 0 R ", ">> "})}),
         run_status::ok},
        {"a child pointing at its ancestor",
         outline_file({lines({"<< ", "/Title (a)", "/First 5 0 R ", ">> "}),
                       lines({"<< ", "/Title (b)", "/First 4 0 R ", ">> "})}),
         run_status::ok},
        {"counts past 32 bits", outline_file({lines({"<< ", "/Title (a)", big, ">> "})}, big), run_status::ok},
        {"object numbers past 32 bits",
         outline_file({lines({"<< ", "/Title (a)", "/Next 4294967301 0 R ", ">> "})}), run_status::refused,
         "Error - the outline region from offset 72 does not close: no object at offset 182\n"},
        {"unterminated literal title", outline_file({"<< \r/Title (abc"}), run_status::refused,
         "Error - object 4 at offset 126 in the outline region has no endobj\n"},
        {"unterminated hex title", outline_file({"<< \r/Title <FEFF0041"}), run_status::refused,
         "Error - object 4 at offset 126 in the outline region has no endobj\n"},
        {"unterminated UTF-16 title", outline_file({std::string("<< \r/Title (\xFE\xFF\0a", 15)}),
         run_status::refused,
         "Error - object 4 at offset 126 in the outline region has no endobj\n"},
        {"region without endobj", "%PDF-1.4\r1 0 obj\r<<\r/Outlines 3 0 R\r>>\rendobj\r3 0 obj\r<< /First 4 0 R >>\r",
         run_status::refused,
         "Error - object 3 at offset 46 in the outline region has no endobj\n"},
        {"subsection count beyond the file",
         outline_file({lines({"<< ", "/Title (a)", ">> "})}).replace(0, 0, "") + "xref\r0 999999999\r",
         run_status::ok},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        in_place_memory_run run = run_in_place_in_memory(r.pdf, settings(true, 0));
        EXPECT_EQ(run.status, r.status) << run.messages;
        if (r.status == run_status::refused) {
            EXPECT_EQ(last_line(run.messages), r.refusal);
        }
        // For the rows with loops this also checks that the outline in the output can be walked to
        // an end.
        expect_clean_end(run);
    }
}

// C is object first + 3, so the two rounds put it at 2147483648, one past INT32_MAX, and at
// 4294967297, past the unsigned maximum of 4294967295. A number that wrapped on the way would make
// the search for C's object header fail.
TEST(hostile, object_numbers_at_and_past_the_32_bit_limit) {
    for (int64_t first : {INT64_C(2147483645), INT64_C(4294967294)}) {
        SCOPED_TRACE(first);
        outline_fixture_options options;
        options.first_outline_number = first;
        std::string pdf =
            build_outline_pdf({{lit("A"), {{lit("B"), {}}}}, {lit("C"), {}}}, options);
        in_place_memory_run run = run_in_place_in_memory(pdf, settings(true, 0));
        ASSERT_EQ(run.status, run_status::ok) << run.messages;
        EXPECT_NE(run.output.find(std::to_string(first + 3) + " 0 obj\r<< \r/Title (2 C)"),
                  std::string::npos);
        expect_clean_end(run);
    }
}

TEST(hostile, a_million_siblings) {
    std::vector<fixture_bookmark> outline(1000000, {lit("S"), {}});
    std::string pdf = build_outline_pdf(outline);
    // Without a last decimal number past them, letters would take over after 9999.
    in_place_memory_run run = run_in_place_in_memory(pdf, settings(true, 0, INT32_MAX));
    ASSERT_EQ(run.status, run_status::ok) << last_line(run.messages);
    EXPECT_NE(run.output.find("/Title (1000000 S)"), std::string::npos);
}

// A chain of nested children, written directly: the builder recurses.
std::string chain_file(int depth) {
    std::string body =
        "%PDF-1.4\r1 0 obj\r<< \r/Outlines 3 0 R \r>> \rendobj\r3 0 obj\r<< \r/First 4 0 R \r>> "
        "\rendobj\r";
    for (int i = 0; i < depth; ++i) {
        // The parent is n - 1 with no special case: for i = 0 that is 3, the outline root written
        // above.
        int64_t n = 4 + i;
        body += std::to_string(n) + " 0 obj\r<< \r/Title (c)\r/Parent " + std::to_string(n - 1) +
                " 0 R \r";
        // The last item gets no /First, which ends the chain: with depth 2, object 4 points to 5,
        // and 5 to no child.
        if (i + 1 < depth) body += "/First " + std::to_string(n + 1) + " 0 R \r/Count 1 \r";
        body += ">> \rendobj\r";
    }
    // There is no xref table and no startxref, so the objects have to be found by their own
    // headers.
    return body + "trailer\r<< /Root 1 0 R >>\r%%EOF\r";
}

TEST(hostile, deep_chains) {
    // The skip exceeds the million items, so none is numbered. A label at depth d has 2d - 1
    // characters, which adds up to the depth squared: 10^12 for this chain, against 100 million
    // for the 10000 items numbered below.
    in_place_memory_run skipped =
        run_in_place_in_memory(chain_file(1000000), settings(false, 2000000));
    EXPECT_EQ(skipped.status, run_status::ok) << last_line(skipped.messages);
    in_place_memory_run numbered = run_in_place_in_memory(chain_file(10000), settings(false, 0));
    ASSERT_EQ(numbered.status, run_status::ok) << last_line(numbered.messages);
    std::string deepest = "1";
    for (int i = 1; i < 10000; ++i) deepest += ".1";
    EXPECT_NE(numbered.output.find("/Title (" + deepest + " c)"), std::string::npos);
}

// Many objects before the outline, whose entries lead the table unchanged,
// and as many behind it: checking each one behind must not walk those
// entries again.
TEST(hostile, unchanged_entries_ahead_of_every_moved_one) {
    // Objects 3 to 100002 fill the front, the outline root is 100003, its one item 100004, and
    // another 100000 objects follow up to 200004. Walking the leading entries again for each one
    // behind would take some ten billion steps.
    const int64_t n = 100000;
    const int64_t root = n + 3;
    auto ref = [](int64_t number) { return std::to_string(number) + " 0 R "; };
    std::vector<fixture_object> objects;
    objects.push_back({1, 0, lines({"<< ", "/Pages 2 0 R ", "/Outlines " + ref(root), ">> "})});
    objects.push_back({2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})});
    for (int64_t i = 0; i < n; ++i) objects.push_back({3 + i, 0, "<< >> "});
    objects.push_back(
        {root, 0, lines({"<< ", "/First " + ref(root + 1), "/Last " + ref(root + 1), ">> "})});
    objects.push_back({root + 1, 0, lines({"<< ", "/Title (A)", "/Parent " + ref(root), ">> "})});
    for (int64_t i = 0; i < n; ++i) objects.push_back({root + 2 + i, 0, "<< >> "});
    in_place_memory_run run = run_in_place_in_memory(build_pdf(objects), settings(false, 0));
    ASSERT_EQ(run.status, run_status::ok) << last_line(run.messages);
    expect_clean_end(run);
}

}  // namespace
