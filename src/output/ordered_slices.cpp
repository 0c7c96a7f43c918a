#include "output/ordered_slices.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "reading/usable_cores.h"

namespace {
struct slice_slot {
    std::string bytes;
    size_t index = 0;
    bool ready = false;
};

// What the makers and the taker share.
struct slice_round {
    const std::function<void(size_t, std::string*)>* make = nullptr;
    size_t count = 0;
    std::vector<slice_slot> slots;  // slice k in slot k % size
    std::mutex mutex;
    std::condition_variable_any changed;
    size_t next = 0;   // the next slice a maker takes up
    size_t taken = 0;  // slices before it are taken, their slots free
};
}  // namespace

// A maker's life: the next slice whose slot is free, until none is left.
static void make_slices(const std::stop_token& stop, slice_round* round) {
    std::unique_lock<std::mutex> lock(round->mutex);
    for (;;) {
        bool go = round->changed.wait(lock, stop, [&] {
            return round->next >= round->count || round->next < round->taken + round->slots.size();
        });
        if (!go || round->next >= round->count) return;
        size_t k = round->next++;
        slice_slot& slot = round->slots[k % round->slots.size()];
        lock.unlock();
        slot.bytes.clear();
        (*round->make)(k, &slot.bytes);
        lock.lock();
        slot.index = k;
        slot.ready = true;
        round->changed.notify_all();
    }
}

static bool make_here(size_t count, const std::function<void(size_t, std::string*)>& make,
                      const std::function<bool(size_t, std::string_view)>& take) {
    std::string bytes;
    for (size_t k = 0; k < count; ++k) {
        bytes.clear();
        make(k, &bytes);
        if (!take(k, bytes)) return false;
    }
    return true;
}

bool make_slices_in_order(size_t count, size_t threads,
                          const std::function<void(size_t, std::string*)>& make,
                          const std::function<bool(size_t, std::string_view)>& take) {
    if (threads <= 1 || count < 2) return make_here(count, make, take);
    slice_round round;
    round.make = &make;
    round.count = count;
    // A slice a maker, and two made ahead for the taker.
    round.slots.resize(threads + 2);
    std::vector<std::jthread> makers;
    try {
        for (size_t t = 0; t < threads; ++t) makers.emplace_back(make_slices, &round);
    } catch (...) {
        // Fewer threads: those there are make the slices.
    }
    if (makers.empty()) return make_here(count, make, take);
    bool ok = true;
    for (size_t k = 0; k < count && ok; ++k) {
        slice_slot& slot = round.slots[k % round.slots.size()];
        {
            std::unique_lock<std::mutex> lock(round.mutex);
            round.changed.wait(lock, [&] { return slot.ready && slot.index == k; });
        }
        ok = take(k, slot.bytes);
        std::lock_guard<std::mutex> lock(round.mutex);
        slot.ready = false;
        round.taken = k + 1;
        round.changed.notify_all();
    }
    // The makers stop (a failed take leaves slices unmade) and are joined.
    for (std::jthread& maker : makers) maker.request_stop();
    return ok;
}

size_t slice_threads(size_t count) {
    size_t cores = usable_cores();
    return std::min<size_t>({count, cores > 2 ? cores - 2 : 1, 6});
}
