// The output's name from the input's.
#include "front/output_name.h"

#include <gtest/gtest.h>

#include <string>

#include "output_name_cases.h"

namespace {

// The search leaves directories alone: docs.pdf.d/notes keeps its path and gains .num.pdf.
TEST(output_name, first_dot_pdf_is_replaced_and_the_rest_cut) {
    for (const output_name_case& c : output_name_cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(output_name_for(c.input), c.output);
    }
}

// A 1000-character stem must come through without being cut.
TEST(output_name, a_long_name_is_kept_whole) {
    std::string long_name(1000, 'a');
    EXPECT_EQ(output_name_for(long_name + ".pdf"), long_name + ".num.pdf");
}

}  // namespace
