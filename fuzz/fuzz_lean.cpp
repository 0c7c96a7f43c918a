// libFuzzer target over the lean path against the general one, in memory.
// The first three bytes pick the settings, as for fuzz_update (the first
// byte's second bit also has the walk read every object stream's items
// ahead, holding next to nothing, and its third and fourth bits have it
// keep no item's keys for the writer, a few, or all); the rest is the file. Every input the
// lean reader accepts must be read by the library too, as the same outline
// (links, counts, titles' bytes after decryption), and the outputs written
// from each must read back the same in the library; an output of the lean
// path that its own read-back refused is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_settings.h"
#include "lean_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    update_settings settings = fuzz_settings(data);
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    read_ahead_limits limits;
    if ((data[0] & 2) != 0) {
        const size_t kept[] = {0, 200, size_t{16} << 20, 0};
        limits = {0, 256, kept[(data[0] >> 2) & 3]};
    }
    lean_comparison c = compare_lean(input, settings, limits);
    if (!c.fault.empty()) {
        std::fprintf(stderr, "oracle failed: %s\n", c.fault.c_str());
        std::abort();
    }
    return 0;
}
