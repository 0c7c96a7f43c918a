// File names near the system's limit of 255 bytes: the output's name is the
// input's and 4 bytes more, and the temporary file beside it must fit too.
#include <gtest/gtest.h>

#include "numbered_run.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

TEST(e2e_long_name, every_name_whose_output_name_fits_is_numbered) {
    std::string pdf = build_outline_pdf({{lit("Alpha"), {}}, {lit("Beta"), {}}});
    for (size_t length = 243; length <= 255; ++length) {
        SCOPED_TRACE(length);
        std::string stem(length - 4, 'n');
        std::string name = stem + ".pdf";
        std::string output = stem + ".num.pdf";
        numbered_run result = number_file(pdf, "n\n0\n0\n", name);
        std::string out = result.run.stdout_text;
        if (output.size() <= 255) {
            EXPECT_EQ(result.run.status, 0) << out;
            EXPECT_EQ(list_dir(result.dir), (std::vector<std::string>{output, name}));  // sorted
            EXPECT_EQ(reader_view(result), "1 Alpha; 2 Beta");
            continue;
        }
        // Over the limit: the output cannot be opened, and nothing is left.
        EXPECT_EQ(result.run.status, 255);
        std::string error = "Error opening output file " + output + "\n";
        ASSERT_GE(out.size(), error.size());
        EXPECT_EQ(out.substr(out.size() - error.size()), error);
        EXPECT_EQ(list_dir(result.dir), std::vector<std::string>{name});
    }
}

}  // namespace
