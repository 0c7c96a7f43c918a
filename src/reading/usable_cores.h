// How many cores the process may run on: those its CPU affinity allows
// (taskset, a container's cpuset), which std::thread::hardware_concurrency
// does not count. The in-place stages and the lean path size their threads
// by it: more threads than cores only wait on each other.
#pragma once

#include <cstddef>

// At least 1.
size_t usable_cores();
