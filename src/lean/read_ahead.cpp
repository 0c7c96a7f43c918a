#include "lean/read_ahead.h"

#include <algorithm>
#include <climits>
#include <future>
#include <thread>

#include "lean/lean_decline.h"
#include "lean/parallel.h"
#include "lean/walk_order.h"

static const size_t most_streams = 256;  // a batch's, when the walk takes what it reads

// Each stream's place in `order`.
static void place_streams(read_ahead* ahead) {
    for (size_t p = 0; p < ahead->order.size(); ++p)
        ahead->place_of[static_cast<size_t>(ahead->order[p])] = static_cast<int32_t>(p);
}

void start_read_ahead(const lean_file& file, const read_ahead_limits& limits, read_ahead* ahead) {
    *ahead = read_ahead{};
    // The library's ciphers are kept on one thread.
    if (file.crypt.encrypted || file.entries.size() < limits.from_objects) return;
    // On one core the batches are read on this thread, still each stream once.
    size_t threads = worth_threads(most_streams, file.entries.size() / most_streams + 1);
    const std::vector<lean_entry>& entries = file.entries;
    std::vector<int64_t> lowest(entries.size(), INT64_MAX);
    for (size_t n = 1; n < entries.size(); ++n) {
        const lean_entry& entry = entries[n];
        if (entry.type != 2 || entry.field2 <= 0 ||
            static_cast<size_t>(entry.field2) >= entries.size())
            continue;
        int64_t& low = lowest[static_cast<size_t>(entry.field2)];
        low = std::min(low, static_cast<int64_t>(n));
    }
    for (size_t s = 1; s < lowest.size(); ++s)
        if (lowest[s] != INT64_MAX) ahead->order.push_back(static_cast<int64_t>(s));
    std::sort(ahead->order.begin(), ahead->order.end(), [&](int64_t a, int64_t b) {
        return lowest[static_cast<size_t>(a)] < lowest[static_cast<size_t>(b)];
    });
    std::vector<int64_t>().swap(lowest);
    if (ahead->order.empty() || ahead->order.size() > INT32_MAX) return;
    ahead->place_of.assign(entries.size(), -1);
    place_streams(ahead);
    ahead->taken.assign(ahead->order.size(), false);
    ahead->kept_at.assign(ahead->order.size(), ahead_place{});
    ahead->threads = threads;
    // What the batches may hold of items the walk has not taken yet: an
    // outline numbered otherwise than in its order comes back to streams it passed.
    ahead->budget = limits.held_bytes;
    ahead->batch = std::max<size_t>(2, threads * 8);
    ahead->enabled = true;
}

// What reading one stream's items reuses.
struct stream_scratch {
    item_scratch item;
    std::string keys, title;
};

// Reads object `number` of an object stream into `out`, when a dictionary.
static void read_one(lean_file* reader, int64_t number, bool keep_pairs, stream_scratch* scratch,
                     ahead_stream* out) {
    ahead_item one;
    one.number = number;
    lean_object object;
    if (find_object(reader, number, 0, &object) != lookup::found ||
        next_token(object.text, 0).kind != token_kind::dict_open)
        return;
    std::string& title = scratch->title;
    scratch->keys.clear();
    title.clear();
    if (!parse_item(*reader, object, number, 0, false, true, &scratch->item, &one.item,
                    &scratch->keys, &title)) {
        one.kind = ahead_kind::failed;
    } else {
        one.kind = ahead_kind::item;
        // The walk keeps the pairs' digest, the pairs while it keeps them for
        // the writer, and a /Title's text.
        one.keys = out->keys->size();
        one.has_pairs = keep_pairs;
        out->keys->append(scratch->keys, keep_pairs ? 0 : one.item.keys_length, std::string::npos);
        one.title = out->titles.size();
        one.title_size = title.size();
        out->titles += title;
        one.references = out->references.size();
        const std::vector<value_ref>& references = scratch->item.references;
        one.reference_count = references.size();
        out->references.insert(out->references.end(), references.begin(), references.end());
    }
    out->items.push_back(one);
}

// Reads every dictionary object stream `stream` holds that its entry
// places there, on a reader of its own.
static void read_stream(const lean_file& file, int64_t stream, bool keep_pairs, ahead_stream* out) {
    out->keys = std::make_unique<std::string>();
    lean_file reader;
    share_file(file, &reader);
    const std::vector<int64_t>* held = stream_numbers(&reader, stream);
    if (!held) return;
    const std::vector<lean_entry>& entries = file.entries;
    out->item_at.assign(held->size(), -1);
    stream_scratch scratch;
    for (size_t i = 0; i < held->size(); ++i) {
        int64_t number = (*held)[i];
        if (number <= 0 || static_cast<size_t>(number) >= entries.size()) continue;
        const lean_entry& entry = entries[static_cast<size_t>(number)];
        if (entry.type != 2 || entry.field2 != stream || entry.field3 != i) continue;
        size_t before = out->items.size();
        read_one(&reader, number, keep_pairs, &scratch, out);
        if (out->items.size() > before) out->item_at[i] = static_cast<int32_t>(before);
    }
}

// Lets go of the oldest batch kept; when the walk took little of it, the
// next batch is half the size.
static void let_go_of_oldest(read_ahead* ahead) {
    ahead_batch& old = ahead->kept.front();
    if (old.items > 0 && old.claimed * 2 < old.items)
        ahead->batch = std::max<size_t>(2, std::max(ahead->threads, ahead->batch / 2));
    for (int64_t stream : old.stream_numbers) {
        ahead_place& at =
            ahead->kept_at[static_cast<size_t>(ahead->place_of[static_cast<size_t>(stream)])];
        if (at.batch == ahead->first_kept) at = ahead_place{};
    }
    // Its keys stay while the walk keeps them for the writer.
    if (!ahead->pairs.keeping) {
        for (const ahead_stream& stream : old.streams)
            ahead->pairs.blocks[stream.keys_block].reset();
    }
    // A stream with items the walk has not taken yet may be read again.
    for (size_t k = 0; k < old.streams.size(); ++k) {
        for (const ahead_item& item : old.streams[k].items) {
            if (item.claimed) continue;
            auto stream = static_cast<size_t>(old.stream_numbers[k]);
            ahead->taken[static_cast<size_t>(ahead->place_of[stream])] = false;
            break;
        }
    }
    ahead->held -= old.bytes;
    ahead->kept.pop_front();
    ++ahead->first_kept;
}

// Adds the stream at place `p` to the batch, unless taken or the batch is full.
static void take(read_ahead* ahead, size_t p, std::vector<int64_t>* streams) {
    if (ahead->taken[p] || streams->size() >= ahead->batch) return;
    ahead->taken[p] = true;
    streams->push_back(ahead->order[p]);
}

// Chooses the batch of streams from place `place`, after letting go of the
// oldest batches while too much is held (never the newest `keep`), and
// adds it, unread, as the newest. The untaken streams after the place,
// then before it; going down, those before it alone (a walk may go either
// way, and take some streams whole on its way). Null when none is left.
static ahead_batch* choose_batch(read_ahead* ahead, size_t place, int way, size_t keep) {
    // The walk took most of the last batch: the next is twice its size.
    if (!ahead->kept.empty() && ahead->kept.back().items > 0 &&
        ahead->kept.back().claimed * 2 >= ahead->kept.back().items)
        ahead->batch = std::min(most_streams, ahead->batch * 2);
    while (ahead->kept.size() > keep &&
           (ahead->held > ahead->budget || ahead->kept.front().streams.empty()))
        let_go_of_oldest(ahead);
    std::vector<int64_t> streams;
    size_t reach = ahead->batch * 2;
    if (way >= 0) {
        for (size_t p = place; p < ahead->order.size() && p < place + reach; ++p)
            take(ahead, p, &streams);
    }
    if (way <= 0) {
        for (size_t p = place; p > 0 && p + reach > place; --p) take(ahead, p - 1, &streams);
    }
    if (streams.empty()) return nullptr;
    ahead->kept.emplace_back();
    ahead_batch& batch = ahead->kept.back();
    batch.streams.resize(streams.size());
    batch.stream_numbers = std::move(streams);
    return &batch;
}

// Reads the batch's streams; touches nothing but the batch.
static bool read_streams(const lean_file& file, size_t threads, bool keep_pairs,
                         ahead_batch* batch) {
    return run_parallel(batch->streams.size(), threads, [&](size_t k) {
        read_stream(file, batch->stream_numbers[k], keep_pairs, &batch->streams[k]);
        return true;
    });
}

// Makes the newest batch, read (`done`) or not, one the walk finds.
static void land(read_ahead* ahead, bool done) {
    ahead_batch& batch = ahead->kept.back();
    if (!done) {
        // Its streams stay taken: the walk reads them itself.
        batch.streams.clear();
        return;
    }
    int64_t id = ahead->first_kept + static_cast<int64_t>(ahead->kept.size()) - 1;
    size_t keys = 0;
    for (ahead_stream& read : batch.streams) {
        keys += read.keys->size();
        read.keys_block = static_cast<uint32_t>(ahead->pairs.blocks.size());
        ahead->pairs.blocks.push_back(std::move(read.keys));
    }
    if (ahead->pairs.keeping && keys > ahead->pairs.left) stop_keeping_pairs(ahead);
    if (ahead->pairs.keeping) ahead->pairs.left -= keys;
    batch.bytes += keys;
    for (size_t k = 0; k < batch.streams.size(); ++k) {
        const ahead_stream& read = batch.streams[k];
        batch.bytes += read.titles.size() + read.items.size() * sizeof(ahead_item) +
                       read.references.size() * sizeof(value_ref) +
                       read.item_at.size() * sizeof(int32_t);
        batch.items += read.items.size();
        auto stream = static_cast<size_t>(batch.stream_numbers[k]);
        ahead->kept_at[static_cast<size_t>(ahead->place_of[stream])] = {id,
                                                                        static_cast<uint32_t>(k)};
    }
    ahead->held += batch.bytes;
}

// Waits for the batch read on other threads, if any, and lands it.
static void land_flying(read_ahead* ahead) {
    if (!ahead->flying) return;
    ahead->flying = false;
    bool done = false;
    try {
        done = ahead->in_flight.get();
    } catch (...) {
    }
    land(ahead, done);
}

// Sends the batch beyond the newest one, the way the walk goes, to be read
// on other threads while the walk takes what it has.
static void send_next(read_ahead* ahead, const lean_file& file) {
    if (ahead->flying || ahead->kept.empty() || ahead->kept.back().streams.empty()) return;
    size_t low = SIZE_MAX, high = 0;
    for (int64_t stream : ahead->kept.back().stream_numbers) {
        auto p = static_cast<size_t>(ahead->place_of[static_cast<size_t>(stream)]);
        low = std::min(low, p);
        high = std::max(high, p);
    }
    // The newest batch stays: the walk is about to take from it.
    ahead_batch* batch =
        ahead->going_down ? choose_batch(ahead, low, -1, 1) : choose_batch(ahead, high + 1, 1, 1);
    if (!batch) return;
    size_t threads = ahead->threads;
    bool keep_pairs = ahead->pairs.keeping;
    try {
        ahead->in_flight = std::async(std::launch::async, [&file, threads, keep_pairs, batch] {
            return read_streams(file, threads, keep_pairs, batch);
        });
        ahead->flying = true;
    } catch (...) {
        land(ahead, read_streams(file, threads, keep_pairs, batch));
    }
}

// Reads the batch around place `place` here, then sends the next one off.
static void read_batch(read_ahead* ahead, const lean_file& file, size_t place) {
    land_flying(ahead);
    ahead->going_down = place < ahead->last_place;
    ahead->last_place = place;
    ahead_batch* batch = choose_batch(ahead, place, 0, 0);
    if (!batch) return;
    land(ahead, read_streams(file, ahead->threads, ahead->pairs.keeping, batch));
    send_next(ahead, file);
}

void foresee_walk(const lean_file& file, int64_t first, read_ahead* ahead) {
    if (!ahead->enabled) return;
    ahead->order = foreseen_stream_order(file, first, ahead->order, ahead->threads);
    place_streams(ahead);
}

std::string_view stream_keys(const read_ahead& ahead, const ahead_stream& stream) {
    return *ahead.pairs.blocks[stream.keys_block];
}

void stop_keeping_pairs(read_ahead* ahead) {
    kept_pairs& pairs = ahead->pairs;
    pairs.keeping = false;
    std::vector<bool> read(pairs.blocks.size(), false);
    // The batch in flight has no blocks yet.
    size_t landed = ahead->kept.size() - (ahead->flying ? 1 : 0);
    for (size_t b = 0; b < landed; ++b)
        for (const ahead_stream& stream : ahead->kept[b].streams) read[stream.keys_block] = true;
    for (size_t b = 0; b < pairs.blocks.size(); ++b)
        if (!read[b]) pairs.blocks[b].reset();
}

const ahead_item* find_ahead(read_ahead* ahead, const lean_file& file, int64_t number,
                             int64_t generation, const ahead_stream** stream) {
    if (!ahead->enabled || generation != 0 || number <= 0 ||
        static_cast<size_t>(number) >= file.entries.size())
        return nullptr;
    const lean_entry& entry = file.entries[static_cast<size_t>(number)];
    if (entry.type != 2 || entry.field2 <= 0 ||
        static_cast<size_t>(entry.field2) >= ahead->place_of.size())
        return nullptr;
    int32_t place = ahead->place_of[static_cast<size_t>(entry.field2)];
    if (place < 0) return nullptr;
    auto p = static_cast<size_t>(place);
    if (ahead->kept_at[p].batch < 0 && ahead->flying) {
        land_flying(ahead);
        if (ahead->kept_at[p].batch >= 0) send_next(ahead, file);
    }
    if (ahead->kept_at[p].batch < 0) {
        if (ahead->taken[p]) return nullptr;
        read_batch(ahead, file, p);
        if (ahead->kept_at[p].batch < 0) return nullptr;
    }
    const ahead_place& at = ahead->kept_at[p];
    ahead_batch& batch = ahead->kept[static_cast<size_t>(at.batch - ahead->first_kept)];
    ahead_stream& held = batch.streams[at.stream];
    if (entry.field3 >= held.item_at.size() || held.item_at[entry.field3] < 0) return nullptr;
    ahead_item& item = held.items[static_cast<size_t>(held.item_at[entry.field3])];
    // Another number whose entry names the same place: the walk finds it
    // does not stand there.
    if (item.number != number) return nullptr;
    ++batch.claimed;
    *stream = &held;
    item.claimed = true;
    return &item;
}
