// An oracle of its own over an appended update's cross-reference section,
// for the fuzz targets and the tests: every plain object it lists stands at
// the first byte of its "N G obj", and a new cross-reference stream takes a
// number no object of the input holds, with /Size one more.
#pragma once

#include <string>
#include <string_view>

// "" when the section that the last startxref of `input` + `appended` names
// holds to the rules above; else what does not.
std::string check_update_section(std::string_view input, std::string_view appended);
