#pragma once

#include <string>

// The output name: the first ".pdf" in the file's name (the part after the
// last "/") and everything after it replaced by ".num.pdf", or ".num.pdf"
// appended when there is none.
std::string output_name_for(const std::string& input_name);
