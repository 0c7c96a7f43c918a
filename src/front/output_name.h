#pragma once

#include <string>

// The output name: the first ".pdf" and everything after it replaced by
// ".num.pdf", or ".num.pdf" appended when there is none.
std::string output_name_for(const std::string& input_name);
