#include "reading/pdf_header.h"

#include <algorithm>

#include "reading/byte_class.h"
#include "reading/pdf_limits.h"

int64_t find_header(std::string_view image) {
    size_t at = image.substr(0, static_cast<size_t>(header_window)).find("%PDF-");
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

int64_t header_offset(std::string_view image) { return std::max<int64_t>(find_header(image), 0); }

// The run of digits at `*at` as a number (held at 1000 and above as 1000);
// false when there is no digit there.
static bool read_digits(std::string_view text, size_t* at, int64_t* value) {
    size_t start = *at;
    for (*value = 0; *at < text.size() && is_digit(text[*at]); ++*at)
        *value = std::min<int64_t>(*value * 10 + (text[*at] - '0'), 1000);
    return *at > start;
}

bool version_at_least_1_5(std::string_view version) {
    size_t at = 0;
    int64_t major = 0, minor = 0;
    if (!read_digits(version, &at, &major) || at >= version.size() || version[at] != '.')
        return false;
    ++at;
    return read_digits(version, &at, &minor) && (major > 1 || (major == 1 && minor >= 5));
}
