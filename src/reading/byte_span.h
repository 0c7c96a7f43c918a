// A run of bytes named by its place in a buffer, so that records can point
// into the image without copying it.
#pragma once

#include <cstdint>
#include <string_view>

// [start, end) in a buffer.
struct byte_span {
    int64_t start = 0;
    int64_t end = 0;
};

// The bytes of `span` in `text`; the caller keeps the span within it.
inline std::string_view span_text(std::string_view text, byte_span span) {
    return text.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.end - span.start));
}
