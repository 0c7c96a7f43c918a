#include "numbered_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "front/output_name.h"
#include "pdf_reader_check.h"

numbered_run number_file(const std::string& pdf, const std::string& settings_answers,
                         const std::string& name) {
    numbered_run r;
    r.dir = make_temp_dir();
    r.input_path = r.dir + "/" + name;
    r.input_bytes = pdf;
    write_file(r.input_path, pdf);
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
    for (const std::string& problem : after) {
        EXPECT_NE(std::find(before.begin(), before.end(), problem), before.end())
            << "new problem in the output: " << problem;
    }
    std::vector<read_back_item> items;
    EXPECT_TRUE(read_outline(run.output_path, &items));
    return outline_summary(items);
}
