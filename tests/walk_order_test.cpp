// A big outline laid out as today's writers lay one out (make-fixture
// spread, put in object streams by qpdf, which numbers it in runs that the
// walk meets going up and down): the read-ahead's forecast of the walk
// against the walk itself, and the built tool's output as readers read it.
#include "lean/walk_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "lean/lean_file.h"
#include "lean/lean_outline.h"
#include "spread_outline.h"

namespace {
struct spread_file {
    std::string dir;
    std::string bytes;  // the file in object streams; empty when qpdf failed
};
}  // namespace

// Made once: qpdf takes a second or two over it. Ten pages: MuPDF finds
// each bookmark's page by a walk of the pages.
static const spread_file& spread_in_streams() {
    static const spread_file file = [] {
        spread_file made;
        made.dir = make_temp_dir();
        write_file(made.dir + "/plain.pdf", spread_outline_pdf(30000, 10));
        std::string output;
        if (run_command("qpdf --object-streams=generate " + made.dir + "/plain.pdf " + made.dir +
                            "/spread.pdf",
                        &output) == 0)
            made.bytes = read_file(made.dir + "/spread.pdf");
        return made;
    }();
    return file;
}

// The object streams in the order the walk met their items: the model's
// tree in preorder, first child before next sibling.
static std::vector<int64_t> streams_as_walked(const lean_file& file, const outline_model& model) {
    std::vector<int64_t> order;
    std::vector<bool> seen(file.entries.size(), false);
    std::vector<int32_t> pending = {model.items[0].first_child};
    while (!pending.empty()) {
        int32_t index = pending.back();
        pending.pop_back();
        if (index < 0) continue;
        const outline_item& item = model.items[static_cast<size_t>(index)];
        const lean_entry& entry = file.entries[static_cast<size_t>(item_number(model, item))];
        if (entry.type == 2 && !seen[static_cast<size_t>(entry.field2)]) {
            seen[static_cast<size_t>(entry.field2)] = true;
            order.push_back(entry.field2);
        }
        pending.push_back(item.next_sibling);
        pending.push_back(item.first_child);
    }
    return order;
}

TEST(walk_order, foresees_the_streams_in_the_order_the_walk_meets_them) {
    const spread_file& spread = spread_in_streams();
    ASSERT_FALSE(spread.bytes.empty());
    lean_file file;
    lean_outline outline;
    ASSERT_EQ(read_lean_outline({spread.bytes, {}, 0}, file_password{}, {}, &file, &outline),
              lean_status::read);
    std::vector<int64_t> walked = streams_as_walked(file, outline.model);
    // Every object stream, by number: the forecast starts from no order of its own.
    std::vector<int64_t> streams;
    std::vector<bool> listed(file.entries.size(), false);
    for (const lean_entry& entry : file.entries) {
        if (entry.type != 2 || listed[static_cast<size_t>(entry.field2)]) continue;
        listed[static_cast<size_t>(entry.field2)] = true;
        streams.push_back(entry.field2);
    }
    std::sort(streams.begin(), streams.end());
    // The walk starts at the root's /First.
    const outline_item& first =
        outline.model.items[static_cast<size_t>(outline.model.items[0].first_child)];
    for (size_t threads : {size_t{1}, size_t{4}}) {
        std::vector<int64_t> foreseen =
            foreseen_stream_order(file, item_number(outline.model, first), streams, threads);
        ASSERT_EQ(foreseen.size(), streams.size()) << threads << " threads";
        ASSERT_GT(walked.size(), 100u);
        EXPECT_EQ(std::vector<int64_t>(foreseen.begin(),
                                       foreseen.begin() + static_cast<int64_t>(walked.size())),
                  walked)
            << threads << " threads";
        // Not the numbers' order: the forecast is what puts them in turn.
        EXPECT_NE(walked,
                  std::vector<int64_t>(streams.begin(),
                                       streams.begin() + static_cast<int64_t>(walked.size())));
    }
}

TEST(walk_order, the_tool_numbers_a_spread_outline_as_readers_read_it) {
    const spread_file& spread = spread_in_streams();
    ASSERT_FALSE(spread.bytes.empty());
    command_run run = run_with_args(spread.dir, {"-v", "-f", "-o", "out.pdf", "spread.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "number-bookmarks: spread.pdf: lean update\n");
    EXPECT_EQ(run.out, "spread.pdf: 30000 bookmarks numbered into out.pdf (update appended)\n");
    std::string output;
    EXPECT_EQ(run_command("qpdf --check " + spread.dir + "/out.pdf", &output), 0) << output;
    ASSERT_EQ(run_command("mutool show " + spread.dir + "/out.pdf outline", &output), 0);
    // Ten chapters of about 55 sections of about 55 subsections each, in
    // the tree's order, each numbered by its place.
    size_t at = 0;
    for (const char* title :
         {"\"1 Chapter results 1\"", "\"1.1 Section results 2\"", "\"1.1.1 Subsection results 3\"",
          "\"1.2 Section results ", "\"2 Chapter results ", "\"10.55 Section results ",
          "\"10.55.54 Subsection results 30000\""}) {
        at = output.find(title, at);
        EXPECT_NE(at, std::string::npos) << title;
        if (at == std::string::npos) break;
    }
    ASSERT_EQ(run_command("qpdf --json --json-key=outlines " + spread.dir + "/out.pdf", &output),
              0);
    EXPECT_NE(output.find("\"title\": \"10.55.54 Subsection results 30000\""), std::string::npos);
}
