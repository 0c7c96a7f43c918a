// The outline region's objects read ahead, on a few threads, of the reader
// that joins them into the outline in file order. The bytes after the root
// are cut into chunks; a thread reads the objects of one chunk, from the
// first header at a line's start in it, one after another as the region's
// reader would, and keeps each with the warnings it gave. The region's
// reader takes an object from them only where its own next header stands
// at the very place one was read from: what is read from a place depends on
// the bytes alone, so the object is the one it would read itself. Anywhere
// else (a chunk that begins inside a string, an object that runs far past
// its chunk, one that does not read) it reads the object itself. A few
// chunks are read ahead at a time, so that memory stays bounded however long
// the region, and so does the work spent past its end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/message_log.h"
#include "reading/byte_span.h"
#include "reading/region_object.h"

// How the region is read: by `threads` readers ahead of the region's own,
// a chunk of `chunk_bytes` at a time; with none the region's reader reads
// every object itself.
struct region_reading {
    int64_t chunk_bytes = 64 << 10;
    size_t threads = 0;
};

// The reading worth it for a region that may run over `bytes` (what
// follows its root's header), on this machine.
region_reading default_region_reading(int64_t bytes);

// One chunk's objects, as a thread read them.
struct region_chunk {
    enum class state { free, reading, ready };
    state now = state::free;
    int64_t index = -1;
    std::vector<region_object> objects;  // in file order
    std::vector<byte_span> keys;         // what the objects' other_begin and other_end index
    std::vector<size_t> events_after;    // the log's events up to the end of each object
    message_log log;
    size_t next = 0;  // the first object the region's reader has not passed
};

struct region_read_ahead {
    std::string_view text;
    int64_t first = 0;  // where chunk 0 begins: the root's header
    int64_t chunk_bytes = 0;
    int64_t chunk_count = 0;
    std::vector<region_chunk> slots;  // chunk k in slot k % size
    std::mutex mutex;
    std::condition_variable_any more_to_read;  // a chunk may be taken up
    std::condition_variable chunk_read;        // a chunk is ready
    int64_t next_chunk = 0;                    // the next one a thread takes
    std::atomic<int64_t> passed{0};            // chunks before it are behind the region's reader
    int64_t waited = -1;                       // the chunk the region's reader last found ready
    // Last, so that they are stopped and joined before the rest goes.
    std::vector<std::jthread> threads;
};

// Starts reading ahead the objects after the root whose header is at
// `start`; with no threads (or none that starts), nothing is read ahead.
void start_read_ahead(std::string_view text, int64_t start, const region_reading& reading,
                      region_read_ahead* ahead);

// The object whose header is at `pos`, as read ahead, after its warnings
// are given to `log` as it gave them; *keys are the keys its record names.
// nullptr when none was read from there: the caller reads it. Positions
// asked must rise from one call to the next.
const region_object* take_read_ahead(region_read_ahead* ahead, int64_t pos, message_log* log,
                                     span_run* keys);
