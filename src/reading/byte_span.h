// A run of bytes named by its place in a buffer, so that records can point
// into the image without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// [start, end) in a buffer.
struct byte_span {
    int64_t start = 0;
    int64_t end = 0;
};

// Consecutive spans held elsewhere, as std::span would give them: these
// headers are also read as C++17 by the code built on qpdf's headers.
struct span_run {
    const byte_span* first = nullptr;
    size_t count = 0;
    const byte_span* begin() const { return first; }
    const byte_span* end() const { return first + count; }
    size_t size() const { return count; }
};

// The bytes [start, end) of `text`; the caller keeps them within it. The one
// place where 64-bit positions become a view's indices.
inline std::string_view slice(std::string_view text, int64_t start, int64_t end) {
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The bytes of `span` in `text`; the caller keeps the span within it.
inline std::string_view span_text(std::string_view text, byte_span span) {
    return slice(text, span.start, span.end);
}
