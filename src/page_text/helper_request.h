// What the tool asks the page-text helper, read from the helper's standard
// input and checked as untrusted. The request, one item a line, strings as
// their length on one line and their bytes on the next:
//
//   number-bookmarks-page-text 1
//   path N            then the N bytes of the input's path
//   password N        then the N bytes (only when a password is given)
//   pages C           then one line of C page indexes, 0-based, ascending
//   titles C          then C strings, each "N" and N bytes
//   end
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_password.h"
#include "printed/helper_lines.h"

struct helper_request {
    std::string path;
    file_password password;
    std::vector<int32_t> pages;
    std::vector<std::string> titles;
};

// False, with what is wrong in `error`, when `bytes` is not such a request.
bool parse_request(std::string_view bytes, helper_request* request, std::string* error);
