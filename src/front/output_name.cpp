#include "front/output_name.h"

std::string output_name_for(const std::string& input_name) {
    // Only the file's own name is searched: a ".pdf" in a directory's name
    // would put the output in another directory, over whatever is there.
    size_t slash = input_name.rfind('/');
    size_t at = input_name.find(".pdf", slash == std::string::npos ? 0 : slash + 1);
    if (at == std::string::npos) return input_name + ".num.pdf";
    return input_name.substr(0, at) + ".num.pdf";
}
