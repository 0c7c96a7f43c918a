#include "lean/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "reading/usable_cores.h"

namespace {
// One call's jobs: each thread takes the next until none is left.
struct round_of_jobs {
    const std::function<bool(size_t)>* job = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
};

// Threads kept from one call to the next: a big outline's walk reads a
// hundred batches, and a new thread costs its start and its first pages.
struct thread_pool {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> threads;
    round_of_jobs* round = nullptr;
    uint64_t rounds = 0;  // started: a thread takes part in each one after it waited
    size_t wanted = 0;    // the pool's threads this round takes
    size_t working = 0;   // of them, not done yet
    bool busy = false;    // a round is on: another caller runs its jobs alone
    bool stopping = false;
};
}  // namespace

static void run_jobs(round_of_jobs* round) {
    for (size_t i = round->next++; i < round->count; i = round->next++) {
        try {
            if (!(*round->job)(i)) round->ok = false;
        } catch (...) {
            round->ok = false;
        }
    }
}

// A pool thread's life: each round it is wanted in, it takes jobs.
static void serve(thread_pool* pool, size_t id) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(pool->mutex);
    for (;;) {
        pool->wake.wait(lock, [&] { return pool->stopping || pool->rounds != seen; });
        if (pool->stopping) return;
        seen = pool->rounds;
        if (id >= pool->wanted) continue;
        round_of_jobs* round = pool->round;
        lock.unlock();
        run_jobs(round);
        lock.lock();
        if (--pool->working == 0) pool->done.notify_all();
    }
}

static void stop_pool(thread_pool* pool) {
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->stopping = true;
    }
    pool->wake.notify_all();
    for (std::thread& thread : pool->threads) thread.join();
}

// The process's pool; its threads are stopped and joined as the process ends.
static thread_pool* the_pool() {
    static thread_pool pool;
    static const bool stopped_at_exit = std::atexit([] { stop_pool(the_pool()); }) == 0;
    (void)stopped_at_exit;
    return &pool;
}

bool run_parallel(size_t count, size_t threads, const std::function<bool(size_t)>& job) {
    round_of_jobs round;
    round.job = &job;
    round.count = count;
    size_t helpers = std::min(threads, count) > 0 ? std::min(threads, count) - 1 : 0;
    thread_pool* pool = the_pool();
    std::unique_lock<std::mutex> lock(pool->mutex);
    if (helpers == 0 || pool->busy) {
        lock.unlock();
        run_jobs(&round);
        return round.ok;
    }
    try {
        while (pool->threads.size() < helpers)
            pool->threads.emplace_back(serve, pool, pool->threads.size());
    } catch (...) {
        // Fewer threads: those there are, and this one, take the jobs.
    }
    pool->busy = true;
    pool->round = &round;
    pool->wanted = std::min(helpers, pool->threads.size());
    pool->working = pool->wanted;
    ++pool->rounds;
    lock.unlock();
    pool->wake.notify_all();
    run_jobs(&round);
    lock.lock();
    pool->done.wait(lock, [&] { return pool->working == 0; });
    pool->round = nullptr;
    pool->busy = false;
    return round.ok;
}

size_t worth_threads(size_t count, size_t items) {
    // A thread pays for itself past some thousands of items; past sixteen,
    // the walk and the writing of the update gain little more.
    if (count < 2 || count * items < 20000) return 1;
    static const size_t cores = usable_cores();
    return std::min<size_t>({cores, 16, count});
}
