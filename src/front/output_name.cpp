#include "front/output_name.h"

std::string output_name_for(const std::string& input_name) {
    size_t at = input_name.find(".pdf");
    if (at == std::string::npos) return input_name + ".num.pdf";
    return input_name.substr(0, at) + ".num.pdf";
}
