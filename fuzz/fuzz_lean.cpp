// libFuzzer target over the lean path against the general one, in memory.
// The first three bytes pick the settings, as for fuzz_update (the first
// byte's second bit also has the walk read every object stream's items
// ahead, holding next to nothing, and its third and fourth bits have it
// keep no item's keys for the writer, a few, or all); the rest is the file. Every input the
// lean reader accepts must be read by the library too, as the same outline
// (links, counts, titles' bytes after decryption), and the outputs written
// from each must read back the same in the library; an output of the lean
// path that its own read-back refused is a finding.
// With NB_DECLINE_COUNTS set, the reasons the lean reader declined inputs
// are counted and printed at exit, most frequent first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_settings.h"
#include "lean_compare.h"

namespace {
std::map<std::string, size_t>* decline_counts = nullptr;
size_t accepted_count = 0;

void print_decline_counts() {
    std::vector<std::pair<size_t, std::string>> rows;
    for (const auto& [why, count] : *decline_counts) rows.emplace_back(count, why);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::fprintf(stderr, "%8zu  numbered by the lean path\n", accepted_count);
    for (const auto& [count, why] : rows) std::fprintf(stderr, "%8zu  %s\n", count, why.c_str());
}

void count_decline(const lean_comparison& c) {
    if (!decline_counts) {
        if (!std::getenv("NB_DECLINE_COUNTS")) return;
        decline_counts = new std::map<std::string, size_t>;
        std::atexit(print_decline_counts);
    }
    if (c.accepted) ++accepted_count;
    if (c.why) ++(*decline_counts)[c.why];
}
}  // namespace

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
    count_decline(c);
    if (!c.fault.empty()) {
        std::fprintf(stderr, "oracle failed: %s\n", c.fault.c_str());
        std::abort();
    }
    return 0;
}
