/*
 * Counts the cores in the calling thread's affinity mask, falling back to the hardware's count.
 */
#include "reading/usable_cores.h"

#include <sched.h>

#include <thread>

size_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<size_t>(count);
    }
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when unknown.
    return cores > 0 ? cores : 1;
}
