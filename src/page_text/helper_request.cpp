#include "page_text/helper_request.h"

#include <charconv>

namespace {

// Sane bounds for one request: a path, a PDF password, an outline's titles.
constexpr size_t max_path = 4096;
constexpr size_t max_password = 4096;
constexpr size_t max_title = 65536;
constexpr int64_t max_count = 10'000'000;

struct cursor {
    std::string_view rest;
    bool ok = true;
};

std::string_view take_line(cursor& c) {
    const size_t end = c.rest.find('\n');
    if (!c.ok || end == std::string_view::npos) {
        c.ok = false;
        return {};
    }
    const std::string_view line = c.rest.substr(0, end);
    c.rest.remove_prefix(end + 1);
    return line;
}

bool parse_count(std::string_view text, int64_t limit, int64_t* value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc{} && ptr == end && !text.empty() && *value >= 0 && *value <= limit;
}

// "KEY N": the count N after the key.
bool take_keyed(cursor& c, std::string_view key, int64_t limit, int64_t* value) {
    std::string_view line = take_line(c);
    if (!c.ok || line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != ' ') {
        return c.ok = false;
    }
    line.remove_prefix(key.size() + 1);
    return c.ok = parse_count(line, limit, value);
}

// N bytes and the line end after them.
std::string take_bytes(cursor& c, int64_t size) {
    const auto n = static_cast<size_t>(size);
    if (!c.ok || c.rest.size() <= n || c.rest[n] != '\n') {
        c.ok = false;
        return {};
    }
    std::string bytes(c.rest.substr(0, n));
    c.rest.remove_prefix(n + 1);
    return bytes;
}

bool parse_pages(std::string_view line, int64_t count, std::vector<int32_t>* pages) {
    int64_t previous = -1;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (line.empty() || line[0] != ' ') return false;
            line.remove_prefix(1);
        }
        const size_t end = std::min(line.find(' '), line.size());
        int64_t page = 0;
        if (!parse_count(line.substr(0, end), INT32_MAX, &page) || page <= previous) return false;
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
    cursor c{bytes};
    if (take_line(c) != page_text_magic) return fail(error, "not a page-text request");
    int64_t size = 0;
    if (!take_keyed(c, "path", max_path, &size)) return fail(error, "bad path");
    request->path = take_bytes(c, size);
    if (!c.ok || request->path.empty() || request->path.find('\0') != std::string::npos) {
        return fail(error, "bad path");
    }
    if (c.rest.substr(0, 9) == "password ") {
        if (!take_keyed(c, "password", max_password, &size)) return fail(error, "bad password");
        request->password = {true, take_bytes(c, size)};
        if (!c.ok) return fail(error, "bad password");
    }
    int64_t count = 0;
    if (!take_keyed(c, "pages", max_count, &count) ||
        !parse_pages(take_line(c), count, &request->pages) || !c.ok) {
        return fail(error, "bad pages");
    }
    if (!take_keyed(c, "titles", max_count, &count)) return fail(error, "bad titles");
    for (int64_t i = 0; i < count && c.ok; ++i) {
        int64_t length = 0;
        if (!parse_count(take_line(c), max_title, &length)) return fail(error, "bad titles");
        request->titles.push_back(take_bytes(c, length));
    }
    if (!c.ok) return fail(error, "bad titles");
    if (take_line(c) != "end" || !c.rest.empty()) return fail(error, "bad end");
    return true;
}
