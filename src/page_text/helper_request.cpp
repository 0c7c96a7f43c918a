/*
 * Parses one request strictly front to back through a single cursor: magic line, path, optional
 * password, pages, titles and a closing line. Path, password and titles are taken by a length
 * given ahead of them, so their bytes need no escaping. The first failure names the field in
 * `error` and returns false, leaving `request` partly filled.
 */
#include "page_text/helper_request.h"

#include <algorithm>

#include "printed/helper_lines.h"

namespace {

// Sane bounds for one request: a path, a PDF password, an outline's titles.
constexpr size_t max_path = 4096;
constexpr size_t max_password = 4096;
constexpr size_t max_title = 65536;
constexpr int64_t max_count = 10'000'000;

// Pages must strictly ascend with one space between them: "3 7 7" with count 3 fails at the second
// 7, since 7 <= previous. A count of 0 needs an empty line.
bool parse_pages(std::string_view line, int64_t count, std::vector<int32_t>* pages) {
    int64_t previous = -1;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (line.empty() || line[0] != ' ') return false;
            line.remove_prefix(1);
        }
        // The last number has no space after it; min turns npos into the line's length.
        const size_t end = std::min(line.find(' '), line.size());
        int64_t page = 0;
        if (!parse_integer(line.substr(0, end), 0, INT32_MAX, &page) || page <= previous)
            return false;
        pages->push_back(static_cast<int32_t>(page));
        previous = page;
        line.remove_prefix(end);
    }
    return line.empty();
}

bool fail(std::string* error, const char* what) {
    *error = what;
    return false;
}

}  // namespace

bool parse_request(std::string_view bytes, helper_request* request, std::string* error) {
    line_cursor c{bytes};
    if (take_line(c) != page_text_magic) return fail(error, "not a page-text request");
    int64_t size = 0;
    if (!take_keyed(c, "path", max_path, &size)) return fail(error, "bad path");
    request->path = take_bytes(c, static_cast<size_t>(size));
    if (!c.ok || request->path.empty() || request->path.find('\0') != std::string::npos) {
        return fail(error, "bad path");
    }
    // Only looked at, not consumed, so a request without a password goes on to its pages.
    if (c.rest.substr(0, 9) == "password ") {
        if (!take_keyed(c, "password", max_password, &size)) return fail(error, "bad password");
        request->password = {true, std::string(take_bytes(c, static_cast<size_t>(size)))};
        if (!c.ok) return fail(error, "bad password");
    }
    int64_t count = 0;
    if (!take_keyed(c, "pages", max_count, &count) ||
        !parse_pages(take_line(c), count, &request->pages) || !c.ok) {
        return fail(error, "bad pages");
    }
    if (!take_keyed(c, "titles", max_count, &count)) return fail(error, "bad titles");
    // Stopping once the cursor fails keeps a large count from appending titles past the input's
    // end.
    for (int64_t i = 0; i < count && c.ok; ++i) {
        int64_t length = 0;
        if (!parse_integer(take_line(c), 0, max_title, &length)) return fail(error, "bad titles");
        request->titles.emplace_back(take_bytes(c, static_cast<size_t>(length)));
    }
    if (!c.ok) return fail(error, "bad titles");
    if (take_line(c) != "end" || !c.rest.empty()) return fail(error, "bad end");
    return true;
}
