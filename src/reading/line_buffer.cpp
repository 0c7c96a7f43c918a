/*
 * Finds line ends by searching for both terminator bytes window by window, and tests or trims the
 * text of a line already cut out; next_line relies on line_end, so the two agree on where a line
 * stops.
 */
#include "reading/line_buffer.h"

#include <cstring>

int64_t line_end(std::string_view text, int64_t pos) {
    const char* data = text.data();
    int64_t size = static_cast<int64_t>(text.size());
    // memchr in bounded windows: fast on long binary lines, and never rescans
    // far ahead for one byte when the other ends every line.
    const int64_t window = 4096;
    while (pos < size) {
        int64_t limit = size - pos < window ? size : pos + window;
        const void* cr = std::memchr(data + pos, '\r', static_cast<size_t>(limit - pos));
        // The zero byte is then sought only before this carriage return, so a hit is the earlier
        // of the two. From pos 0 with CR at 10 and a zero byte at 7, limit becomes 10 and 7 is
        // returned.
        if (cr) limit = static_cast<const char*>(cr) - data;
        const void* nul = std::memchr(data + pos, '\0', static_cast<size_t>(limit - pos));
        if (nul) return static_cast<const char*>(nul) - data;
        if (cr) return limit;
        pos = limit;
    }
    return size;
}

int64_t next_line(std::string_view text, int64_t pos) {
    int64_t end = line_end(text, pos);
    int64_t size = static_cast<int64_t>(text.size());
    return end < size ? end + 1 : size;
}

bool first_word_is(std::string_view line, std::string_view word) {
    size_t i = 0;
    while (i < line.size() && is_trim_white(line[i])) ++i;
    // On a line of white space only, i equals the size and substr gives an empty view instead of
    // throwing.
    if (line.substr(i, word.size()) != word) return false;
    size_t after = i + word.size();
    if (after == line.size() || is_trim_white(line[after])) return true;
    char c = line[after];
    return c == '<' || c == '[' || c == '(' || c == '/' || c == '%';
}

std::string_view trim_white(std::string_view line) {
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && is_trim_white(line[begin])) ++begin;
    while (end > begin && is_trim_white(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}
