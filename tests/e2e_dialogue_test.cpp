// The dialogue and the loading, as a user meets them on the console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e_harness.h"
#include "pdf_builder.h"

namespace {

// A file with pages but no outline.
std::string plain_document() {
    return build_pdf({{1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 2 0 R ", ">> "})},
                      {2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})}});
}

TEST(e2e_dialogue, output_names_and_the_no_bookmarks_end) {
    struct row {
        const char* input;
        const char* output;
    };
    // clang-format off
    const row rows[] = {
        {"report.pdf", "report.num.pdf"},
        {"notes", "notes.num.pdf"},
        {"scan.PDF", "scan.PDF.num.pdf"},
        {"old.pdf.bak", "old.num.pdf"},
        {"my file.pdf", "my file.num.pdf"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.input);
        std::string dir = make_temp_dir();
        write_file(dir + "/" + r.input, plain_document());
        tool_run run = run_tool(dir, std::string(r.input) + "\nn\n0\n0\n");
        EXPECT_EQ(run.status, 254);
        EXPECT_EQ(run.stdout_text,
                  expected_run(r.output, "Parsing input file\nNo bookmarks found!\n"));
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{r.input});
    }
}

TEST(e2e_dialogue, load_failures_and_short_names) {
    struct row {
        const char* name;
        std::string answers;
        std::string setup;  // "dir": the name is a directory; "empty": an empty file
        int status;
        std::string stdout_text;
    };
    const std::string prompt = banner_and_name_prompt();
    // clang-format off
    const row rows[] = {
        {"empty line", "\n", "", 0, prompt + "File name too short\n"},
        {"no input at all", "", "", 0, prompt + "File name too short\n"},
        {"missing file", "missing.pdf\nn\n", "", 255,
         prompt + "Output file name is missing.num.pdf\nError opening file missing.pdf  errno=2"},
        {"a directory", "folder.pdf\n", "dir", 255,
         prompt + "Output file name is folder.num.pdf\nError opening file folder.pdf  errno=21"},
        {"an empty file", "empty.pdf\ny\n0\n0\n", "empty", 254,
         expected_run("empty.num.pdf", "Parsing input file\nNo bookmarks found!\n")},
        {"input ends after the name", "empty.pdf", "empty", 254,
         expected_run("empty.num.pdf", "Parsing input file\nNo bookmarks found!\n")},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        if (r.setup == "dir") {
            ASSERT_EQ(::mkdir((dir + "/folder.pdf").c_str(), 0755), 0);
        }
        if (r.setup == "empty") write_file(dir + "/empty.pdf", "");
        tool_run run = run_tool(dir, r.answers);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.stdout_text, r.stdout_text);
        for (const std::string& name : list_dir(dir))
            EXPECT_EQ(name.find(".num.pdf"), std::string::npos) << name;
    }
}

TEST(e2e_dialogue, a_fifo_is_refused_without_blocking) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(::mkfifo((dir + "/pipe.pdf").c_str(), 0644), 0);
    tool_run run = run_tool(dir, "pipe.pdf\n");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.stdout_text, banner_and_name_prompt() +
                                   "Output file name is pipe.num.pdf\nError opening file "
                                   "pipe.pdf  errno=22");
}

}  // namespace
