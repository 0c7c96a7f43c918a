// Outline items read ahead of the walk, a batch of object streams at a
// time on a few threads: the walk meets a big outline's streams in turn,
// and each stream's dictionaries can be read at once, apart from the walk.
// The walk takes what it finds here and reads anything else itself, so
// that what is read ahead only ever saves time.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "lean/lean_file.h"
#include "lean/lean_item.h"

// One dictionary read ahead: an item, or one that does not read (the walk
// declines if it meets it). What is no dictionary is left to the walk.
enum class ahead_kind : uint8_t { failed, item };

struct ahead_item {
    int64_t number = 0;  // the object's, as its stream's header gives it
    ahead_kind kind = ahead_kind::failed;
    parsed_item item;
    // In its stream's keys: its other keys (where kept), then its /Title's
    // text when no string.
    size_t keys = 0;
    bool has_pairs = false;  // its other keys are kept there
    size_t title = 0, title_size = 0;
    size_t references = 0, reference_count = 0;
    bool claimed = false;  // taken by the walk
};

// One object stream's objects read ahead, with their text.
struct ahead_stream {
    std::vector<ahead_item> items;
    std::vector<int32_t> item_at;  // by index in the stream: its item, or -1
    // The items' keys as read, then, once the batch is read, its place
    // among the blocks of kept_pairs.
    std::unique_ptr<std::string> keys;
    uint32_t keys_block = 0;
    std::string titles;
    std::vector<value_ref> references;
};

// A batch of streams read ahead together, kept while the walk may still
// come back to them.
struct ahead_batch {
    std::vector<ahead_stream> streams;
    std::vector<int64_t> stream_numbers;
    size_t items = 0;    // read
    size_t claimed = 0;  // of them, taken by the walk
    size_t bytes = 0;    // held
};

// Where a stream read ahead is kept.
struct ahead_place {
    int64_t batch = -1;  // none
    uint32_t stream = 0;
};

// When items are read ahead, and how much of what the walk has not taken
// may wait for it.
struct read_ahead_limits {
    size_t from_objects = 20000;  // below this many objects the walk reads faster alone
    size_t held_bytes = size_t{16} << 20;
    // The items' other keys the walk keeps for the writer, in bytes: past
    // this it keeps none, and the writer reads every item's again.
    size_t kept_pairs = size_t{16} << 20;
};

// Blocks of text that never move: each stream's keys read ahead, and the
// walk's own copies of the items' other keys, kept while they are few.
struct kept_pairs {
    bool keeping = false;
    size_t left = 0;  // bytes that may still be kept
    std::vector<std::unique_ptr<std::string>> blocks;
};

struct read_ahead {
    bool enabled = false;
    size_t budget = 0;  // bytes the batches may hold
    size_t threads = 1;
    std::vector<int64_t> order;        // the object streams, in the order the walk needs them
    std::vector<int32_t> place_of;     // by object number: a stream's place in `order`, or -1
    std::vector<bool> taken;           // by place: read ahead already
    size_t batch = 0;                  // streams a batch reads
    std::deque<ahead_batch> kept;      // oldest first; one the walk took whole is emptied
    int64_t first_kept = 0;            // the number of kept.front(), batches counted from 0
    size_t held = 0;                   // bytes the kept batches hold
    std::vector<ahead_place> kept_at;  // by place
    kept_pairs pairs;
    size_t last_place = 0;    // where the walk last needed a batch read
    bool going_down = false;  // it needed the one before that at a higher place
    // The batch beyond the walk's, read on other threads while the walk
    // takes what it has: kept.back() while it flies. Last, so that it lands
    // before the batches are let go of.
    bool flying = false;
    std::future<bool> in_flight;
};

// Sets reading ahead up for `file` where `limits` say it is worth it: an
// unencrypted file of many objects.
void start_read_ahead(const lean_file& file, const read_ahead_limits& limits, read_ahead* ahead);

// Puts the streams in the order a walk from item `first` will need them,
// before any is read ahead.
void foresee_walk(const lean_file& file, int64_t first, read_ahead* ahead);

// The keys read ahead of `stream`, a stream of a batch still kept.
std::string_view stream_keys(const read_ahead& ahead, const ahead_stream& stream);

// Stops keeping the items' other keys: lets go of every block no kept
// batch still reads.
void stop_keeping_pairs(read_ahead* ahead);

// The object `number` `generation` read ahead, reading a batch from its
// stream on first; null where it is not read ahead (the walk reads it).
const ahead_item* find_ahead(read_ahead* ahead, const lean_file& file, int64_t number,
                             int64_t generation, const ahead_stream** stream);
