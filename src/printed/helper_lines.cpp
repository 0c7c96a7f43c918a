/*
 * Cuts text into lines, fields and counted byte runs by moving a view forward without copying, so
 * results live only as long as the text. Once a take clears ok, later takes from that cursor fail
 * too.
 */
#include "printed/helper_lines.h"

#include <algorithm>
#include <charconv>

std::string_view take_line(line_cursor& c) {
    const size_t end = c.rest.find('\n');
    if (!c.ok || end == std::string_view::npos) {
        c.ok = false;
        return {};
    }
    const std::string_view line = c.rest.substr(0, end);
    c.rest.remove_prefix(end + 1);
    return line;
}

std::string_view take_field(std::string_view& line) {
    const size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    // With no space left, the field is everything and the line becomes empty.
    line.remove_prefix(std::min(end + 1, line.size()));
    return field;
}

bool parse_integer(std::string_view text, int64_t low, int64_t high, int64_t* value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    // A number out of range has already been written to *value.
    return !text.empty() && ec == std::errc{} && ptr == end && *value >= low && *value <= high;
}

bool take_keyed(line_cursor& c, std::string_view key, int64_t high, int64_t* value) {
    std::string_view line = take_line(c);
    if (!c.ok || take_field(line) != key || !parse_integer(line, 0, high, value)) c.ok = false;
    return c.ok;
}

std::string_view take_bytes(line_cursor& c, size_t size) {
    // Needing more than size bytes keeps rest[size] in bounds and size + 1 from wrapping: for size
    // 2, "ab" fails.
    if (!c.ok || c.rest.size() <= size || c.rest[size] != '\n') {
        c.ok = false;
        return {};
    }
    const std::string_view bytes = c.rest.substr(0, size);
    c.rest.remove_prefix(size + 1);
    return bytes;
}
