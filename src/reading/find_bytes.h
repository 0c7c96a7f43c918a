// Finding a keyword in long runs of binary data (stream data the pass skips
// over), faster than memmem where the processor has AVX2.
#pragma once

#include <cstdint>
#include <string_view>

// The position of the first occurrence of `needle` (at least 2 bytes) in
// `text` at or after `from`, or -1 when there is none.
int64_t find_bytes(std::string_view text, int64_t from, std::string_view needle);
