// Independent jobs spread over a few threads: the lean path's writing and
// reading back of many object streams, each job touching only its own data.
#pragma once

#include <cstddef>
#include <functional>

// Runs job(0) .. job(count - 1), on up to `threads` threads (this one
// among them); false when a job threw or a thread could not start, in
// which case the jobs not run are run here.
bool run_parallel(size_t count, size_t threads, const std::function<bool(size_t)>& job);

// Threads worth using for `count` jobs of `items` items each, on this machine.
size_t worth_threads(size_t count, size_t items);
