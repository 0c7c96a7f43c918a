#include "reading/find_bytes.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The first occurrence in [from, end) by memmem, or -1.
static int64_t find_plain(std::string_view text, int64_t from, std::string_view needle) {
    const void* found = memmem(text.data() + from, text.size() - static_cast<size_t>(from),
                               needle.data(), needle.size());
    return found ? static_cast<const char*>(found) - text.data() : -1;
}

// True when the bytes between the needle's first and last, which the
// vector compare matched, match too.
static bool confirm(std::string_view text, int64_t at, std::string_view needle) {
    return std::memcmp(text.data() + at + 1, needle.data() + 1, needle.size() - 2) == 0;
}

#if defined(__x86_64__)
// Compares the needle's first and last bytes at 32 positions at once; only
// where both match are the bytes between compared.
__attribute__((target("avx2"))) static int64_t find_avx2(std::string_view text, int64_t from,
                                                         std::string_view needle) {
    const auto last = static_cast<int64_t>(needle.size()) - 1;
    const auto size = static_cast<int64_t>(text.size());
    const __m256i head = _mm256_set1_epi8(needle.front());
    const __m256i tail = _mm256_set1_epi8(needle.back());
    int64_t i = from;
    for (; i + last + 32 <= size; i += 32) {
        const auto* at = reinterpret_cast<const __m256i*>(text.data() + i);
        const auto* end = reinterpret_cast<const __m256i*>(text.data() + i + last);
        __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at), head),
                                        _mm256_cmpeq_epi8(_mm256_loadu_si256(end), tail));
        for (auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(both)); mask != 0;
             mask &= mask - 1) {
            int64_t candidate = i + __builtin_ctz(mask);
            if (confirm(text, candidate, needle)) return candidate;
        }
    }
    return find_plain(text, i, needle);
}

#endif

int64_t find_bytes(std::string_view text, int64_t from, std::string_view needle) {
    if (from < 0 || from > static_cast<int64_t>(text.size())) return -1;
    if (needle.size() < 2) return find_plain(text, from, needle);
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? find_avx2(text, from, needle) : find_plain(text, from, needle);
#else
    return find_plain(text, from, needle);
#endif
}
