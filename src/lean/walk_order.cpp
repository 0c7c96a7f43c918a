#include "lean/walk_order.h"

#include <algorithm>

#include "lean/lean_decline.h"
#include "lean/lean_item.h"
#include "lean/parallel.h"
#include "reading/byte_class.h"

namespace {
// An object's /First and /Next as the scan found them; 0 for none.
struct foreseen_links {
    int32_t first = 0;
    int32_t next = 0;
};
}  // namespace

// The number a link names, where an entry could list it; 0 otherwise.
static int32_t link_number(std::string_view text, int64_t pos, size_t entries) {
    lean_ref ref = lean_ref_at(text, pos);
    if (ref.number <= 0 || static_cast<size_t>(ref.number) >= entries) return 0;
    return static_cast<int32_t>(ref.number);
}

// The link after the first `key` in `text` that ends where a name ends.
static int32_t link_after(std::string_view text, std::string_view key, size_t entries) {
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        size_t after = at + key.size();
        if (after < text.size() && is_regular(text[after])) continue;
        return link_number(text, static_cast<int64_t>(after), entries);
    }
    return 0;
}

// The /First and /Next of the dictionary `object` holds, if any, found by
// their names alone: a name in a string or a nested dictionary misleads
// the forecast, never the walk.
static foreseen_links scan_links(const lean_object& object, size_t entries) {
    std::string_view text = object.text.substr(0, static_cast<size_t>(object.value_end));
    if (next_token(text, 0).kind != token_kind::dict_open) return {};
    return {link_after(text, "/First", entries), link_after(text, "/Next", entries)};
}

// Scans the objects object stream `stream` holds where their entries
// place them, on a reader of `file` of its own.
static void scan_stream(const lean_file& file, int64_t stream, std::vector<foreseen_links>* links) {
    lean_file reader;
    share_file(file, &reader);
    const std::vector<int64_t>* held = stream_numbers(&reader, stream);
    if (!held) return;
    const std::vector<lean_entry>& entries = file.entries;
    for (size_t i = 0; i < held->size(); ++i) {
        int64_t number = (*held)[i];
        if (number <= 0 || static_cast<size_t>(number) >= entries.size()) continue;
        const lean_entry& entry = entries[static_cast<size_t>(number)];
        if (entry.type != 2 || entry.field2 != stream || entry.field3 != i) continue;
        lean_object object;
        if (find_object(&reader, number, 0, &object) != lookup::found) continue;
        (*links)[static_cast<size_t>(number)] = scan_links(object, entries.size());
    }
}

// The links of every object in the streams, scanned a run of streams a job.
static std::vector<foreseen_links> scan_streams(const lean_file& file,
                                                const std::vector<int64_t>& streams,
                                                size_t threads) {
    std::vector<foreseen_links> links(file.entries.size());
    const size_t run = 16;
    size_t jobs = (streams.size() + run - 1) / run;
    // Each job writes the links of its streams' objects alone.
    run_parallel(jobs, threads, [&](size_t j) {
        for (size_t s = j * run; s < std::min(streams.size(), (j + 1) * run); ++s)
            scan_stream(file, streams[s], &links);
        return true;
    });
    return links;
}

// A plain object's links, read where the walk would read it.
static foreseen_links plain_links(lean_file* reader, int64_t number) {
    const lean_entry& entry = (*reader->shared)[static_cast<size_t>(number)];
    lean_object object;
    if (entry.type != 1 || entry.field3 > UINT16_MAX ||
        find_object(reader, number, entry.field3, &object) != lookup::found || object.is_stream)
        return {};
    return scan_links(object, reader->shared->size());
}

std::vector<int64_t> foreseen_stream_order(const lean_file& file, int64_t first,
                                           const std::vector<int64_t>& streams, size_t threads) {
    // The scan's readers note why what they read does not read; the walk's
    // own reasons stand.
    const char* noted = noted_decline();
    std::vector<foreseen_links> links = scan_streams(file, streams, threads);
    lean_file reader;
    share_file(file, &reader);
    const std::vector<lean_entry>& entries = file.entries;
    std::vector<bool> met(entries.size(), false), placed(entries.size(), false);
    std::vector<int64_t> order;
    order.reserve(streams.size());
    // First child before next sibling, as the walk goes.
    std::vector<int32_t> pending;
    if (first > 0 && static_cast<size_t>(first) < entries.size())
        pending.push_back(static_cast<int32_t>(first));
    while (!pending.empty()) {
        auto number = static_cast<size_t>(pending.back());
        pending.pop_back();
        if (met[number]) continue;
        met[number] = true;
        const lean_entry& entry = entries[number];
        foreseen_links here = links[number];
        if (entry.type == 2 && entry.field2 > 0 &&
            static_cast<size_t>(entry.field2) < entries.size() &&
            !placed[static_cast<size_t>(entry.field2)]) {
            placed[static_cast<size_t>(entry.field2)] = true;
            order.push_back(entry.field2);
        } else if (entry.type == 1) {
            here = plain_links(&reader, static_cast<int64_t>(number));
            let_go_of_streams(&reader);
        }
        if (here.next > 0) pending.push_back(here.next);
        if (here.first > 0) pending.push_back(here.first);
    }
    for (int64_t stream : streams)
        if (!placed[static_cast<size_t>(stream)]) order.push_back(stream);
    if (noted) {
        note_decline(noted);
    } else {
        clear_decline();
    }
    return order;
}
