#include "update_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "appending/flate.h"

namespace {
struct oracle_entry {
    int64_t number = 0, type = 0, field2 = 0, field3 = 0;
};

struct oracle_section {
    bool stream = false;
    int64_t number = -1;  // a stream's own object number
    int64_t size = -1, prev = -1, xref_stream = -1;
    std::string dict;
    std::vector<oracle_entry> entries;
};
}  // namespace

static bool digit(char c) { return c >= '0' && c <= '9'; }
static bool white(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The integer after the last `key` in `dict`, or -1.
static int64_t key_integer(const std::string& dict, const std::string& key) {
    // The last: the update writes its own keys after those it copies.
    for (size_t at = dict.rfind(key); at != std::string::npos;
         at = at == 0 ? std::string::npos : dict.rfind(key, at - 1)) {
        size_t i = at + key.size(), start = 0;
        if (i >= dict.size() || !white(dict[i])) continue;
        while (i < dict.size() && white(dict[i])) ++i;
        for (start = i; i < dict.size() && digit(dict[i]) && i - start < 18;) ++i;
        if (i == start || i >= dict.size() || digit(dict[i]) || dict[i] == '.') continue;
        return std::stoll(dict.substr(start, i - start));
    }
    return -1;
}

// "N G obj" at `at`, first byte a digit: its number, generation and the end of "obj".
static bool object_header(std::string_view text, size_t at, int64_t* number, int64_t* generation,
                          size_t* end) {
    size_t i = at;
    // An integer as PDF writes one: a sign may stand before the digits.
    auto integer = [&](int64_t* value) {
        size_t sign = i < text.size() && (text[i] == '+' || text[i] == '-') ? 1 : 0;
        size_t start = i + sign;
        i = start;
        // Leading zeros are the number's too.
        int64_t read = 0;
        while (i < text.size() && digit(text[i])) {
            if (read > (INT64_MAX - 9) / 10) return false;
            read = read * 10 + (text[i++] - '0');
        }
        if (i == start) return false;
        *value = sign == 1 && text[start - 1] == '-' ? -read : read;
        return true;
    };
    // White space, a comment counting as white space.
    auto spaces = [&] {
        size_t start = i;
        while (i < text.size() && (white(text[i]) || text[i] == '%')) {
            if (text[i] != '%') {
                ++i;
                continue;
            }
            while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        }
        return i > start;
    };
    if (!integer(number) || !spaces() || !integer(generation) || !spaces()) return false;
    // "obj" a word of its own: white space or a delimiter after it.
    if (text.substr(i, 3) != "obj" ||
        (i + 3 < text.size() && !white(text[i + 3]) &&
         std::string_view("()<>[]{}/%").find(text[i + 3]) == std::string_view::npos))
        return false;
    *end = i + 3;
    return true;
}

// True when the bytes before `at`, back to the last white space or
// delimiter, are a number's digits (or its sign): an entry there points into
// a longer number, not at a header's first byte.
static bool inside_a_number(std::string_view text, size_t at) {
    size_t start = at;
    while (start > 0 && !white(text[start - 1]) &&
           std::string_view("()<>[]{}/%").find(text[start - 1]) == std::string_view::npos)
        --start;
    if (start == at) return false;
    for (size_t i = start; i < at; ++i)
        if (!digit(text[i]) && !(i == start && (text[i] == '+' || text[i] == '-'))) return false;
    return true;
}

static int64_t field(std::string_view row, size_t at, size_t width) {
    int64_t value = 0;
    for (size_t k = 0; k < width; ++k)
        value = value * 256 + static_cast<unsigned char>(row[at + k]);
    return value;
}

static bool stream_entries(std::string_view text, size_t data_at, oracle_section* s) {
    size_t widths = s->dict.rfind("/W [");
    if (widths == std::string::npos) return false;
    std::istringstream sizes(s->dict.substr(widths + 4, 32));
    size_t w[3] = {9, 9, 9};
    if (!(sizes >> w[0] >> w[1] >> w[2]) || w[0] > 8 || w[1] > 8 || w[2] > 8) return false;
    std::vector<int64_t> index;
    size_t list = s->dict.rfind("/Index [");
    if (list != std::string::npos) {
        std::istringstream numbers(s->dict.substr(list + 8, s->dict.find(']', list) - list - 8));
        for (int64_t n = 0; numbers >> n;) index.push_back(n);
    } else {
        index = {0, s->size};
    }
    int64_t length = key_integer(s->dict, "/Length");
    if (length < 0 || data_at + static_cast<size_t>(length) > text.size()) return false;
    std::string data(text.substr(data_at, static_cast<size_t>(length)));
    // Filtered where the update says so after its /Size, not in a key it copies.
    size_t filter = s->dict.rfind("/Filter /FlateDecode"), size = s->dict.rfind("/Size ");
    if (filter != std::string::npos && size != std::string::npos && filter > size) {
        std::string inflated;
        if (!inflate_bytes(data, &inflated, size_t{1} << 30)) return false;
        int64_t predictor = key_integer(s->dict, "/Predictor");
        if (predictor >= 10 && !undo_png_predictor(&inflated, key_integer(s->dict, "/Columns")))
            return false;
        data = inflated;
    }
    size_t row = w[0] + w[1] + w[2], at = 0;
    for (size_t i = 0; i + 1 < index.size(); i += 2) {
        for (int64_t k = 0; k < index[i + 1]; ++k, at += row) {
            if (at + row > data.size()) return false;
            s->entries.push_back({index[i] + k, w[0] != 0 ? field(data, at, w[0]) : 1,
                                  field(data, at + w[0], w[1]),
                                  field(data, at + w[0] + w[1], w[2])});
        }
    }
    return true;
}

// The table's lines up to "trailer": "first count" lines and 20-byte entries.
static bool table_entries(std::string_view text, size_t at, oracle_section* s) {
    size_t trailer = text.find("trailer", at);
    if (trailer == std::string_view::npos) return false;
    size_t i = at + 4;
    int64_t next = 0;
    while (i < trailer) {
        while (i < trailer && white(text[i])) ++i;
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos || end > trailer) end = trailer;
        std::string line(text.substr(i, end - i));
        i = end;
        if (line.empty()) continue;
        long long first = 0, second = 0;
        char kind = 0;
        if (line.size() >= 18 &&
            std::sscanf(line.c_str(), "%10lld %5lld %c", &first, &second, &kind) == 3) {
            s->entries.push_back({next++, kind == 'n' ? 1 : 0, first, second});
        } else if (std::sscanf(line.c_str(), "%lld %lld", &first, &second) == 2) {
            next = first;
        } else {
            return false;
        }
    }
    size_t end = text.find("startxref", trailer);
    s->dict =
        std::string(text.substr(trailer, end == std::string_view::npos ? 4096 : end - trailer));
    return true;
}

// The section at `at` of `text`; false when none reads there.
static bool read_section(std::string_view text, size_t at, bool entries, oracle_section* s) {
    if (at >= text.size()) return false;
    while (at < text.size() && white(text[at])) ++at;
    if (text.substr(at, 4) == "xref") {
        if (!table_entries(text, at, s)) return false;
        if (!entries) s->entries.clear();
    } else {
        int64_t generation = 0;
        size_t end = 0;
        if (!object_header(text, at, &s->number, &generation, &end)) return false;
        // The update's own stream ends the file: its dictionary is all up to
        // the last ">>" and "stream" before its data, whatever strings the
        // keys it copies hold. An input's, read for its numbers, up to the first.
        size_t data = text.find("stream", end);
        if (entries) {
            size_t last = text.rfind("\nendstream\nendobj\nstartxref");
            data = last == std::string_view::npos ? last : text.rfind(">>\nstream\n", last);
            if (data != std::string_view::npos && data >= end) data += 3;
        }
        if (data == std::string_view::npos || data < end) return false;
        s->dict = std::string(text.substr(end, data - end));
        if (s->dict.find("/XRef") == std::string::npos) return false;
        s->stream = true;
        data += 6;
        if (data < text.size() && text[data] == '\r') ++data;
        if (data < text.size() && text[data] == '\n') ++data;
        s->size = key_integer(s->dict, "/Size");
        if (entries && !stream_entries(text, data, s)) return false;
    }
    s->size = key_integer(s->dict, "/Size");
    s->prev = key_integer(s->dict, "/Prev");
    // The update writes its /Prev after its /Size: one before is a copied key's.
    size_t size_at = s->dict.rfind("/Size ");
    if (entries && (size_at == std::string::npos || s->dict.rfind("/Prev ") < size_at ||
                    s->dict.rfind("/Prev ") == std::string::npos))
        s->prev = -1;
    s->xref_stream = key_integer(s->dict, "/XRefStm");
    return true;
}

static int64_t startxref(std::string_view text) {
    size_t at = text.rfind("startxref");
    if (at == std::string_view::npos) return -1;
    size_t i = at + 9;
    while (i < text.size() && white(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && digit(text[i]) && i - start < 18) ++i;
    return i == start ? -1 : std::stoll(std::string(text.substr(start, i - start)));
}

std::string check_update_section(std::string_view input, std::string_view appended) {
    size_t pdf = input.substr(0, 1024).find("%PDF-");
    auto header = static_cast<int64_t>(pdf == std::string_view::npos ? 0 : pdf);
    std::string whole = std::string(input) + std::string(appended);
    std::string_view text = whole;
    int64_t offset = startxref(appended);
    oracle_section s;
    if (offset < 0 || !read_section(text, static_cast<size_t>(header + offset), true, &s))
        return "the new section does not read";
    int64_t highest = -1;
    for (const oracle_entry& e : s.entries) {
        if (e.number > highest) highest = e.number;
        if (e.type != 1) continue;
        int64_t number = 0, generation = 0;
        size_t end = 0;
        int64_t at = header + e.field2;
        if (at < 0 || !object_header(text, static_cast<size_t>(at), &number, &generation, &end) ||
            number != e.number || generation != e.field3 ||
            inside_a_number(text, static_cast<size_t>(at)))
            return "object " + std::to_string(e.number) + " is listed off its header";
    }
    if (!s.stream) return "";
    if (s.size != s.number + 1) return "the new stream's /Size is not one above its number";
    if (highest > s.number) return "the new stream's number is not the highest listed";
    // The input's sections, from its last startxref: the stream's number
    // must be past the last /Size and every stream among them.
    int64_t last = startxref(input), input_size = -1;
    for (int hops = 0; last >= 0 && hops < 64; ++hops) {
        oracle_section older;
        if (!read_section(input, static_cast<size_t>(header + last), false, &older)) break;
        if (hops == 0) input_size = older.size;
        if (older.stream && older.number >= s.number)
            return "the new stream takes the number of one of the input's sections";
        oracle_section hybrid;
        if (older.xref_stream >= 0 &&
            read_section(input, static_cast<size_t>(header + older.xref_stream), false, &hybrid) &&
            hybrid.number >= s.number)
            return "the new stream takes the number of one of the input's sections";
        last = older.prev;
    }
    // A section listing a damaged input anew follows the /Size the library
    // took, which need not be the last section's.
    if (s.prev >= 0 && input_size > 0 && input_size <= 8388608 && s.number < input_size)
        return "the new stream's number is below the input's /Size";
    return "";
}
