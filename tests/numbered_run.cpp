/*
 * Runs the tool on a PDF given as bytes and compares what it prints and writes with what is
 * expected. number_file gathers the run, the paths and the input bytes in one record, which
 * expect_appended and reader_view then work from.
 */
#include "numbered_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "front/output_name.h"
#include "pdf_reader_check.h"

numbered_run number_file(const std::string& pdf, const std::string& settings_answers,
                         const std::string& name) {
    numbered_run r;
    r.dir = make_temp_dir();
    r.input_path = r.dir + "/" + name;
    r.input_bytes = pdf;
    write_file(r.input_path, pdf);
    // The file name goes in as the first answer, ahead of the settings. The output path is worked
    // out separately with output_name_for, so doc.pdf is looked for as doc.num.pdf.
    r.run = run_tool(r.dir, name + "\n" + settings_answers);
    r.output_path = r.dir + "/" + output_name_for(name);
    return r;
}

std::string success_text(const std::string& output_name, long long delta) {
    return expected_run(output_name,
                        "Parsing input file\nUpdating bookmark tree\n"
                        "New bookmark tree built succesfully\nUpdating bookmark image\n"
                        "New bookmark section is " +
                            std::to_string(delta) + " bytes larger\nUpdating cross references\n");
}

std::string reader_view(const numbered_run& run) {
    std::vector<std::string> before = qpdf_problems(run.input_path, true);
    std::vector<std::string> after = qpdf_problems(run.output_path, true);
    // Problems are matched by their text, so one that the input already had does not fail the
    // test.
    for (const std::string& problem : after) {
        EXPECT_NE(std::find(before.begin(), before.end(), problem), before.end())
            << "new problem in the output: " << problem;
    }
    std::vector<read_back_item> items;
    EXPECT_TRUE(read_outline(run.output_path, &items));
    return outline_summary(items);
}

std::string appended_tail(long long bytes) {
    return "Updating bookmark tree\nNew bookmark tree built succesfully\n"
           "Appending bookmark update\nNew bookmark update is " +
           std::to_string(bytes) + " bytes\nUpdating cross references\n";
}

std::string expect_appended(const numbered_run& run) {
    EXPECT_EQ(run.run.status, 0) << run.run.stdout_text;
    std::smatch match;
    static const std::regex size("New bookmark update is ([0-9]+) bytes\n");
    // Returns before the number is parsed, as there is no match to read. The failure is recorded
    // without a fatal assertion, which a function returning a value cannot use.
    if (!std::regex_search(run.run.stdout_text, match, size)) {
        ADD_FAILURE() << "no update: " << run.run.stdout_text;
        return "";
    }
    long long bytes = std::stoll(match[1]);
    const std::string& text = run.run.stdout_text;
    std::string tail = appended_tail(bytes);
    // The size is tested first because the unsigned subtraction would wrap on a shorter text.
    EXPECT_TRUE(text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail)
        << text;
    std::string out = read_file(run.output_path);
    // Ties the printed size to the file: a 1000-byte input and "300 bytes" must give 1300 bytes.
    EXPECT_EQ(out.size(), run.input_bytes.size() + static_cast<size_t>(bytes));
    EXPECT_EQ(out.substr(0, run.input_bytes.size()), run.input_bytes)
        << "an update keeps every byte of the input";
    return reader_view(run);
}
