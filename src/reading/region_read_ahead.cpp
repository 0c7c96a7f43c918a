#include "reading/region_read_ahead.h"

#include <algorithm>

#include "reading/line_buffer.h"
#include "reading/object_header.h"
#include "reading/pdf_lexer.h"
#include "reading/usable_cores.h"

region_reading default_region_reading(int64_t bytes) {
    region_reading reading;
    // Below a few chunks the threads cost more than they save; past eight,
    // the region's reader, joining the objects, is what takes the time. A
    // thread a 4 MiB of what may be the region: each holds its chunks, which
    // beside a small file would show in its peak memory.
    if (bytes < 8 * reading.chunk_bytes) return reading;
    int64_t worth = bytes / (4 << 20);
    reading.threads =
        std::min<size_t>({usable_cores() - 1, 8, static_cast<size_t>(std::max<int64_t>(worth, 1))});
    return reading;
}

// The chunks read at a time: one a thread, and two ready for the region's
// reader. Each holds its bytes' pages and its objects at full width, which
// the outline of a hundred thousand bookmarks would feel more of.
static size_t slots_for(size_t threads) { return threads + 2; }

static void clear_chunk(region_chunk* chunk) {
    chunk->objects.clear();
    chunk->keys.clear();
    chunk->events_after.clear();
    chunk->log.text.clear();
    chunk->log.events.clear();
    chunk->log.warnings.clear();
    chunk->log.refusal.clear();
    chunk->next = 0;
}

// The first object header in [pos, end) that begins a line after the one
// `pos` stands in; false when there is none.
static bool first_header(std::string_view view, int64_t pos, int64_t end, object_header* header,
                         int64_t* after) {
    for (pos = next_line(view, pos); pos < end; pos = next_line(view, pos)) {
        pos = skip_white(view, pos);
        if (pos >= end) return false;
        if (read_object_header(view, pos, header, after)) return true;
    }
    return false;
}

// True when an object read from the view is surely the one the whole text
// gives: a dictionary read key by key up to its endobj, ending before the
// view does. Reading one, every pass goes on from the last and looks past
// it by a token at most, each string, array and line ending where it
// began; where one met the view's end, the object did not read so. Any other
// object is left to the region's reader: one that is no dictionary may
// have looked far ahead (a value read to the end of the view, say) and
// still ended early at the next header.
static bool surely_whole(const region_object& object, int64_t cut) {
    return object.endobj && object.record.dictionary && object.record.object.end < cut;
}

// Reads the objects of chunk k one after another, as the region's reader
// would, until the next header stands past the chunk or the region's
// reader has passed the chunk. The bytes are read up to a chunk past this
// one's end only. After an object that is not surely whole, the objects go
// on from the next header at a line's start.
static void read_chunk(region_read_ahead* ahead, int64_t k, region_chunk* chunk,
                       const std::stop_token& stop) {
    clear_chunk(chunk);
    int64_t size = static_cast<int64_t>(ahead->text.size());
    int64_t begin = ahead->first + k * ahead->chunk_bytes;
    int64_t end = std::min(begin + ahead->chunk_bytes, size);
    int64_t cut = std::min(end + ahead->chunk_bytes, size);
    std::string_view view = ahead->text.substr(0, static_cast<size_t>(cut));
    region_object_reader reader{view, &chunk->log, {}, {}};
    reader.keys.swap(chunk->keys);
    object_header header;
    int64_t after = 0;
    bool more = first_header(view, begin, end, &header, &after);
    while (more && !stop.stop_requested() && ahead->passed.load(std::memory_order_relaxed) <= k) {
        region_object& object = chunk->objects.emplace_back();
        size_t keys_before = reader.keys.size();
        size_t events_before = chunk->log.events.size();
        if (!read_region_object(&reader, header, after, false, &object) ||
            !surely_whole(object, cut)) {
            chunk->objects.pop_back();
            reader.keys.resize(keys_before);
            chunk->log.events.resize(events_before);
            more = first_header(view, header.pos, end, &header, &after);
            continue;
        }
        chunk->events_after.push_back(chunk->log.events.size());
        int64_t next = skip_white(view, object.record.object.end);
        more = next < end && read_object_header(view, next, &header, &after);
    }
    chunk->keys.swap(reader.keys);
}

// True when a thread may take the next chunk: within the chunks read
// ahead, its slot no longer held by one read earlier.
static bool may_take(const region_read_ahead& ahead) {
    int64_t k = ahead.next_chunk;
    if (k >= ahead.chunk_count) return true;  // then the thread ends
    if (k >= ahead.passed.load() + static_cast<int64_t>(ahead.slots.size())) return false;
    return ahead.slots[static_cast<size_t>(k) % ahead.slots.size()].now ==
           region_chunk::state::free;
}

static void read_ahead_thread(std::stop_token stop, region_read_ahead* ahead) {
    std::unique_lock<std::mutex> lock(ahead->mutex);
    for (;;) {
        if (!ahead->more_to_read.wait(lock, stop, [&] { return may_take(*ahead); })) return;
        int64_t k = ahead->next_chunk;
        if (k >= ahead->chunk_count) return;
        ++ahead->next_chunk;
        if (may_take(*ahead)) ahead->more_to_read.notify_one();
        region_chunk& chunk = ahead->slots[static_cast<size_t>(k) % ahead->slots.size()];
        chunk.now = region_chunk::state::reading;
        chunk.index = k;
        lock.unlock();
        read_chunk(ahead, k, &chunk, stop);
        lock.lock();
        if (k < ahead->passed.load()) {
            chunk.now = region_chunk::state::free;
            ahead->more_to_read.notify_one();
        } else {
            chunk.now = region_chunk::state::ready;
            ahead->chunk_read.notify_one();
        }
    }
}

void start_read_ahead(std::string_view text, int64_t start, const region_reading& reading,
                      region_read_ahead* ahead) {
    int64_t bytes = static_cast<int64_t>(text.size()) - start;
    if (reading.threads == 0 || reading.chunk_bytes <= 0 || bytes <= 0) return;
    ahead->text = text;
    ahead->first = start;
    ahead->chunk_bytes = reading.chunk_bytes;
    ahead->chunk_count = (bytes + reading.chunk_bytes - 1) / reading.chunk_bytes;
    ahead->slots.resize(slots_for(reading.threads));
    // A thread that cannot be had is done without: those there are read
    // ahead, and with none the region's reader reads every object.
    try {
        for (size_t t = 0; t < reading.threads; ++t)
            ahead->threads.emplace_back(read_ahead_thread, ahead);
    } catch (...) {
    }
}

// Gives back the slots of the chunks before chunk k, which the region's
// reader has passed, and lets the threads go on from there.
static void pass_chunks(region_read_ahead* ahead, int64_t k) {
    std::lock_guard<std::mutex> lock(ahead->mutex);
    ahead->passed.store(k);
    ahead->next_chunk = std::max(ahead->next_chunk, k);
    for (region_chunk& chunk : ahead->slots) {
        if (chunk.now == region_chunk::state::ready && chunk.index < k)
            chunk.now = region_chunk::state::free;
    }
    ahead->more_to_read.notify_all();
}

// Gives the warnings of the chunk's object `i` to `log`, as it gave them.
static void replay_warnings(const region_chunk& chunk, size_t i, message_log* log) {
    size_t from = i == 0 ? 0 : chunk.events_after[i - 1];
    for (size_t e = from; e < chunk.events_after[i]; ++e) {
        const log_event& event = chunk.log.events[e];
        if (event.kind == event_kind::warning) log_warning(log, event.text);
        if (event.kind == event_kind::unicode_title) log_unicode_title(log, event.text);
    }
}

const region_object* take_read_ahead(region_read_ahead* ahead, int64_t pos, message_log* log,
                                     span_run* keys) {
    // The root is the region's reader's own: every chunk's objects follow its line.
    if (ahead->threads.empty() || pos <= ahead->first) return nullptr;
    int64_t k = (pos - ahead->first) / ahead->chunk_bytes;
    if (k >= ahead->chunk_count) return nullptr;
    region_chunk& chunk = ahead->slots[static_cast<size_t>(k) % ahead->slots.size()];
    if (k != ahead->waited) {
        if (k > ahead->passed.load()) pass_chunks(ahead, k);
        std::unique_lock<std::mutex> lock(ahead->mutex);
        ahead->chunk_read.wait(
            lock, [&] { return chunk.index == k && chunk.now == region_chunk::state::ready; });
        ahead->waited = k;
    }
    while (chunk.next < chunk.objects.size() && chunk.objects[chunk.next].record.object.start < pos)
        ++chunk.next;
    if (chunk.next == chunk.objects.size() || chunk.objects[chunk.next].record.object.start != pos)
        return nullptr;
    size_t i = chunk.next++;
    const region_object& object = chunk.objects[i];
    replay_warnings(chunk, i, log);
    const outline_record& record = object.record;
    *keys = span_run{chunk.keys.data() + record.other_begin,
                     static_cast<size_t>(record.other_end - record.other_begin)};
    return &object;
}
