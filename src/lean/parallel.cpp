#include "lean/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

bool run_parallel(size_t count, size_t threads, const std::function<bool(size_t)>& job) {
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                if (!job(i)) ok = false;
            } catch (...) {
                ok = false;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        for (size_t t = 1; t < threads && t < count; ++t) pool.emplace_back(work);
    } catch (...) {
        // Fewer threads: this one takes what is left.
    }
    work();
    for (std::thread& thread : pool) thread.join();
    return ok;
}

size_t worth_threads(size_t count, size_t items) {
    // A thread pays for itself past some thousands of items; past sixteen,
    // the walk and the writing of the update gain little more.
    if (count < 2 || count * items < 20000) return 1;
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<size_t>({cores, 16, count});
}
