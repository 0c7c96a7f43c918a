// The dialogue and the loading, as a user meets them on the console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e_harness.h"
#include "output_name_cases.h"
#include "pdf_builder.h"

namespace {

// A file with pages but no outline.
std::string plain_document() {
    // The catalog has no /Outlines entry, so the tool can load the file and ask its questions, yet
    // has nothing to number.
    return build_pdf({{1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 2 0 R ", ">> "})},
                      {2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})}});
}

// The slash stays in the result, so callers can append it to a directory and can also cut it off
// the input by its length: "a/b.pdf" gives "a/" and leaves "b.pdf". A bare name gives an empty
// string.
std::string directory_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

TEST(e2e_dialogue, output_names_and_the_no_bookmarks_end) {
    for (const output_name_case& c : output_name_cases) {
        SCOPED_TRACE(c.input);
        std::string dir = make_temp_dir();
        std::string input = c.input;
        std::string folder = dir + "/" + directory_part(input);
        std::string ignored;
        ASSERT_EQ(run_command("mkdir -p " + shell_quoted(folder), &ignored), 0);
        write_file(dir + "/" + input, plain_document());
        // The lines answer the prompts in order: the file name, whether to close all bookmarks,
        // how many to skip, and the last decimal number.
        tool_run run = run_tool(dir, input + "\nn\n0\n0\n");
        EXPECT_EQ(run.status, 254);
        EXPECT_EQ(run.stdout_text,
                  expected_run(c.output, "Parsing input file\nNo bookmarks found!\n"));
        std::string base = input.substr(directory_part(input).size());
        // The folder listed is the one that holds the input, which is not the run's own directory
        // when the name has a directory part.
        EXPECT_EQ(list_dir(folder), std::vector<std::string>{base}) << "no output, no temporary";
    }
}

TEST(e2e_dialogue, load_failures_and_short_names) {
    struct row {
        const char* name;
        std::string answers;
        const char* directory;   // made before the run when not null
        const char* empty_file;  // written empty before the run when not null
        int status;
        std::string stdout_text;
    };
    // The whole output is compared, so a row also fixes where the dialogue stops: for missing.pdf
    // the error comes before the first question, and the "n" after the name is never asked for.
    const std::string prompt = banner_and_name_prompt();
    // clang-format off
    const row rows[] = {
        {"empty line", "\n", nullptr, nullptr, 0, prompt + "File name too short\n"},
        {"no input at all", "", nullptr, nullptr, 0, prompt + "File name too short\n"},
        {"missing file", "missing.pdf\nn\n", nullptr, nullptr, 255,
         prompt + "Output file name is missing.num.pdf\nError opening file missing.pdf  errno=2"},
        {"a directory", "folder.pdf\n", "folder.pdf", nullptr, 255,
         prompt + "Output file name is folder.num.pdf\nError opening file folder.pdf  errno=21"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        if (r.directory) {
            ASSERT_EQ(::mkdir((dir + "/" + r.directory).c_str(), 0755), 0);
        }
        if (r.empty_file) write_file(dir + "/" + r.empty_file, "");
        tool_run run = run_tool(dir, r.answers);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.stdout_text, r.stdout_text);
        // The search is for part of a name, so a leftover that merely contains the output's suffix
        // fails too.
        for (const std::string& name : list_dir(dir))
            EXPECT_EQ(name.find(".num.pdf"), std::string::npos) << name;
    }
}

// An empty file is no PDF either reader can read: refused, whether input
// ends after the name or the questions are answered.
TEST(e2e_dialogue, an_empty_file_is_refused) {
    // The second input ends without even a line feed after the name, and the questions are still
    // expected in the output.
    for (const std::string answers : {"empty.pdf\ny\n0\n0\n", "empty.pdf"}) {
        SCOPED_TRACE(answers);
        std::string dir = make_temp_dir();
        write_file(dir + "/empty.pdf", "");
        tool_run run = run_tool(dir, answers);
        EXPECT_EQ(run.status, 254);
        std::string head = expected_run("empty.num.pdf", "Parsing input file\n");
        // Only the start and the last line are fixed; the text between them may vary. An output
        // shorter than the head fails the comparison.
        EXPECT_EQ(run.stdout_text.substr(0, head.size()), head);
        EXPECT_EQ(last_line(run.stdout_text).rfind("Error - the file is damaged", 0), 0u)
            << run.stdout_text;
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"empty.pdf"});
    }
}

TEST(e2e_dialogue, a_fifo_is_refused_without_blocking) {
    std::string dir = make_temp_dir();
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo((dir + "/pipe.pdf").c_str(), 0644), 0);
    tool_run run = run_tool(dir, "pipe.pdf\n");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.stdout_text, banner_and_name_prompt() +
                                   "Output file name is pipe.num.pdf\nError opening file "
                                   "pipe.pdf  errno=22");
}

}  // namespace
