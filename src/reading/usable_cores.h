// How many cores the process may run on: those its CPU affinity allows
// (taskset, a container's cpuset), which std::thread::hardware_concurrency
// does not count. The in-place stages size their threads by it.
#pragma once

#include <cstddef>

// At least 1.
size_t usable_cores();
