#include "lean/lean_writer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "appending/flate.h"
#include "appending/number_runs.h"
#include "appending/numbered_title.h"
#include "lean/lean_decline.h"
#include "lean/lean_item.h"
#include "lean/lean_values.h"
#include "lean/parallel.h"
#include "reading/input_image.h"
#include "reading/pdf_limits.h"

namespace {
// One entry of the new section: type 1 (offset, generation) or 2 (stream, index).
// 16 bytes: a million of them are held.
struct row {
    int64_t field2 = 0;
    int32_t number = 0;
    uint16_t field3 = 0;
    uint8_t type = 1;
};

// A reader of the input of its own, sharing the input's entries.
struct key_reader {
    lean_file file;
    item_scratch scratch;
    std::string pairs, title;
};

struct writer {
    const lean_file* file = nullptr;
    const lean_outline* outline = nullptr;
    const numbering* numbers = nullptr;
    lean_update* update = nullptr;
    int64_t base = 0;  // the offset, from the header, where the update starts
    int64_t next_number = 0;
    std::vector<row> rows;  // plain objects and object streams; not the items in them
    std::vector<uint32_t> streamed_numbers = {};  // the items in them, by number
    int64_t first_stream = 0;                     // the first object stream's number
    key_reader* reader = nullptr;                 // this thread's, for the plain objects
};
}  // namespace

static row make_row(int64_t number, int type, int64_t field2, int64_t field3) {
    return {field2, static_cast<int32_t>(number), static_cast<uint16_t>(field3),
            static_cast<uint8_t>(type)};
}

// Objects a new object stream holds: enough for deflate to find the
// items' likeness (a sixth smaller than a hundred a stream), few enough
// (half a megabyte of text) for a viewer to inflate one quickly, and in a
// smaller outline enough streams to share among threads. The count alone
// decides, so that the output is the same on every machine.
static size_t objects_a_stream(size_t items) {
    const size_t most = 5000, least = 1000, streams = 48;
    return std::clamp(items / streams, least, most);
}

static int64_t here(const writer& w) {
    return w.base + static_cast<int64_t>(w.update->appended.size());
}

static void start_key_reader(const lean_file& input, key_reader* reader) {
    share_file(input, &reader->file);
}

// Item `index`'s other keys into the reader's `pairs`: as the walk kept
// them, or read again from the input as the walk read them (its digest
// says so); false otherwise.
static bool other_keys(const writer& w, size_t index, key_reader* reader) {
    if (!w.outline->pairs_at.empty()) {
        reader->pairs = item_pairs(*w.outline, index);
        return true;
    }
    const outline_model& model = w.outline->model;
    const outline_item& item = model.items[index];
    int64_t number = item_number(model, item);
    int64_t generation = item_generation(model, item);
    let_go_of_streams(&reader->file);
    lean_object object;
    if (find_object(&reader->file, number, generation, &object) != lookup::found ||
        object.is_stream)
        return decline_because("an item does not read again for the writer");
    parsed_item parsed;
    reader->pairs.clear();
    if (!parse_item(reader->file, object, number, generation, index == 0, false, &reader->scratch,
                    &parsed, &reader->pairs, &reader->title) ||
        parsed.keys_digest != w.outline->keys[index].digest)
        return decline_because("an item does not read again as the walk read it");
    reader->pairs.resize(parsed.keys_length);
    return true;
}

// The item's dictionary, its strings encrypted by `method` with `key`;
// its other keys are copied as the input writes them.
static bool item_text(const writer& w, size_t index, crypt_method method, const std::string& key,
                      key_reader* reader, std::string* out) {
    const lean_outline& outline = *w.outline;
    const outline_item& item = outline.model.items[index];
    const item_change& change = w.update->changes[index];
    const lean_keys& keys = outline.keys[index];
    if (!other_keys(w, index, reader)) return false;
    *out += "<<";
    if (!append_encrypted(reader->pairs, method, key, out)) return false;
    std::string_view old_title =
        span_text(outline.model.title_store, item_title_raw(outline.model, item));
    if (change.title) {
        int64_t drop = index < w.numbers->drop.size() ? w.numbers->drop[index] : 0;
        *out += "/Title";
        if (!string_text(numbered_title(number_of(*w.numbers, index), old_title, drop), method, key,
                         out))
            return false;
    } else if (keys.title_direct) {
        *out += "/Title";
        if (!string_text(old_title, method, key, out)) return false;
    } else if (keys.title_length > 0) {
        std::string_view text = item_title_text(outline, index);
        // A title of another kind holding strings would need them re-encrypted.
        if (method != crypt_method::none && !has_reference(text))
            return decline_because("a /Title of another kind holding encrypted strings");
        *out += "/Title ";
        *out += text;
    }
    if (change.count || keys.has_count) {
        int64_t count = change.count ? change.new_count : item_count(outline.model, item);
        *out += "/Count " + std::to_string(count);
    }
    *out += ">>";
    return true;
}

static std::string strings_key(const lean_file& file, int64_t number, int64_t generation) {
    if (!file.crypt.encrypted || file.crypt.strings == crypt_method::none) return {};
    return object_key(file.crypt, file.crypt.strings, number, generation);
}

static bool write_plain(writer* w, size_t index) {
    const outline_item& item = w->outline->model.items[index];
    int64_t number = item_number(w->outline->model, item);
    int64_t generation = item_generation(w->outline->model, item);
    const lean_crypt& crypt = w->file->crypt;
    crypt_method method = crypt.encrypted ? crypt.strings : crypt_method::none;
    w->rows.push_back(make_row(number, 1, here(*w), generation));
    w->update->section.objects.push_back({number, generation, here(*w)});
    std::string& out = w->update->appended;
    out += std::to_string(number) + " " + std::to_string(generation) + " obj\n";
    if (!item_text(*w, index, method, strings_key(*w->file, number, generation), w->reader, &out))
        return false;
    out += "\nendobj\n";
    return true;
}

// One new object stream: its items, order[begin, end), and its data as
// deflated (on any thread).
struct stream_job {
    size_t begin = 0, end = 0;
    int64_t first = 0;
    std::string data;
};

// Builds and deflates one object stream's text; touches nothing shared.
static bool fill_stream(const writer& w, const std::vector<size_t>& order, stream_job* job) {
    key_reader reader;
    start_key_reader(*w.file, &reader);
    std::string header, body;
    // About what an item takes, so that the text seldom moves as it grows.
    body.reserve((job->end - job->begin) * 160);
    header.reserve((job->end - job->begin) * 16 + body.capacity());
    for (size_t k = job->begin; k < job->end; ++k) {
        size_t index = order[k];
        int64_t number = item_number(w.outline->model, w.outline->model.items[index]);
        header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        if (!item_text(w, index, crypt_method::none, {}, &reader, &body)) return false;
        body += "\n";
    }
    header += "\n";
    job->first = static_cast<int64_t>(header.size());
    header += body;
    // Let go of before the deflate: each thread holds one stream's text at a time.
    std::string().swap(body);
    // libdeflate's level 5: smaller than zlib's 9, at three times zlib's 6.
    return deflate_bytes(header, &job->data, 5);
}

static bool append_stream(writer* w, stream_job* job) {
    int64_t number = w->next_number++;
    const lean_crypt& crypt = w->file->crypt;
    if (crypt.encrypted && crypt.streams != crypt_method::none) {
        std::string encrypted;
        if (!encrypt_bytes(crypt.streams, object_key(crypt, crypt.streams, number, 0), job->data,
                           &encrypted))
            return false;
        job->data = std::move(encrypted);
    }
    w->rows.push_back(make_row(number, 1, here(*w), 0));
    w->update->section.objects.push_back({number, 0, here(*w)});
    w->update->new_numbers.push_back(number);
    std::string& out = w->update->appended;
    out += std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " +
           std::to_string(job->end - job->begin) + " /First " + std::to_string(job->first) +
           " /Filter /FlateDecode /Length " + std::to_string(job->data.size()) + " >>\nstream\n";
    out += job->data;
    out += "\nendstream\nendobj\n";
    std::string().swap(job->data);
    return true;
}

// Room in the update for the streams to come, at the rate of the first
// and a twentieth more, so that it seldom moves as it grows.
static void reserve_for_streams(writer* w, const stream_job& first, size_t jobs, size_t items) {
    size_t rest = (first.data.size() + 128) * jobs;
    w->update->appended.reserve(w->update->appended.size() + rest + rest / 20 + items + 4096);
}

// The items of generation 0 in object streams of `stream_objects` each,
// made and deflated on a few threads, each appended as soon as those before
// it are: only the streams done ahead of their turn wait, a few for each
// thread, where a big outline's would otherwise wait whole.
static bool write_streams(writer* w, const std::vector<size_t>& order) {
    w->first_stream = w->next_number;
    std::vector<stream_job> jobs;
    size_t objects = w->update->stream_objects;
    for (size_t begin = 0; begin < order.size(); begin += objects)
        jobs.push_back({begin, std::min(order.size(), begin + objects), 0, {}});
    // The library's ciphers, which read an encrypted file again, are kept on this thread.
    size_t threads = w->file->crypt.encrypted ? 1 : worth_threads(jobs.size(), objects);
    std::mutex appending;
    std::vector<bool> made(jobs.size(), false);
    size_t appended = 0;
    bool append_failed = false;
    bool filled = run_parallel(jobs.size(), threads, [&](size_t j) {
        if (!fill_stream(*w, order, &jobs[j])) return false;
        std::lock_guard<std::mutex> lock(appending);
        made[j] = true;
        for (; !append_failed && appended < jobs.size() && made[appended]; ++appended) {
            if (appended == 0) reserve_for_streams(w, jobs[0], jobs.size(), order.size());
            append_failed = !append_stream(w, &jobs[appended]);
        }
        return true;
    });
    if (append_failed) return false;
    if (!filled || appended < jobs.size())
        return decline_because("an object stream of the update could not be written");
    return true;
}

static bool is_section_key(std::string_view name, bool from_stream) {
    if (name == "/Prev" || name == "/XRefStm" || name == "/Size") return true;
    return from_stream && (name == "/Type" || name == "/W" || name == "/Index" ||
                           name == "/Length" || name == "/Filter" || name == "/DecodeParms");
}

// The last trailer's keys but its section's own, as the file writes them.
static bool trailer_keys(const lean_file& file, std::string* out) {
    std::vector<dict_pair> pairs;
    std::string_view text = file.trailer;
    if (!dictionary_pairs(text, &pairs)) return false;
    for (const dict_pair& pair : pairs) {
        if (is_section_key(pair_name(text, pair), file.last_is_stream)) continue;
        *out += pair_name(text, pair);
        *out += " ";
        *out += pair_value(text, pair);
        *out += "\n";
    }
    return true;
}

// Calls `take` with every row of the new section in number order: the rows
// kept, and those of the items in the new object streams, made as they come.
template <typename row_taker>
static void for_each_row(const writer& w, row_taker take) {
    const std::vector<uint32_t>& streamed = w.streamed_numbers;
    size_t kept = 0;
    for (size_t k = 0; k < streamed.size() || kept < w.rows.size();) {
        int64_t item = k < streamed.size() ? streamed[k] : INT64_MAX;
        if (kept < w.rows.size() && w.rows[kept].number < item) {
            take(w.rows[kept++]);
            continue;
        }
        auto at = static_cast<int64_t>(k);
        auto objects = static_cast<int64_t>(w.update->stream_objects);
        take(make_row(item, 2, w.first_stream + at / objects, at % objects));
        ++k;
    }
}

static bool append_stream_section(writer* w, const std::string& keys) {
    int64_t number = w->next_number++;
    int64_t offset = here(*w);
    w->rows.push_back(make_row(number, 1, offset, 0));
    w->update->new_numbers.push_back(number);
    std::sort(w->rows.begin(), w->rows.end(),
              [](const row& a, const row& b) { return a.number < b.number; });
    int64_t widest = 0;
    for (const row& r : w->rows) widest = std::max(widest, r.field2);
    int width = 1;
    while (width < 8 && (widest >> (width * 8)) != 0) ++width;
    // Each row less the one above, as the library writes its sections: the
    // offsets rise by little, so the rows deflate to almost nothing.
    size_t columns = 3 + static_cast<size_t>(width);
    std::string data;
    std::vector<number_run> runs;
    data.reserve((w->rows.size() + w->streamed_numbers.size()) * (columns + 1));
    unsigned char above[11] = {}, here_row[11] = {};
    for_each_row(*w, [&](const row& r) {
        here_row[0] = r.type;
        for (int i = 0; i < width; ++i)
            here_row[1 + i] = static_cast<unsigned char>(r.field2 >> ((width - 1 - i) * 8));
        here_row[1 + width] = static_cast<unsigned char>(r.field3 >> 8);
        here_row[2 + width] = static_cast<unsigned char>(r.field3);
        char line[12];
        line[0] = '\x02';
        for (size_t i = 0; i < columns; ++i) {
            line[i + 1] = static_cast<char>((here_row[i] - above[i]) & 0xFF);
            above[i] = here_row[i];
        }
        data.append(line, columns + 1);
        add_to_runs(r.number, &runs);
    });
    std::string compressed;
    if (!deflate_bytes(data, &compressed, 1))
        return decline_because("the update's section does not deflate");
    std::string().swap(data);
    std::string& out = w->update->appended;
    out += std::to_string(number) + " 0 obj\n<< /Type /XRef\n" + keys + "/Size " +
           std::to_string(number + 1) + "\n/Prev " + std::to_string(w->file->last_offset) +
           "\n/W [ 1 " + std::to_string(width) + " 2 ]\n/Index [ " + index_text(runs) +
           "]\n/Filter /FlateDecode\n/DecodeParms << /Columns " + std::to_string(columns) +
           " /Predictor 12 >>\n/Length " + std::to_string(compressed.size()) + "\n>>\nstream\n";
    out += compressed;
    out += "\nendstream\nendobj\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
    return true;
}

static void append_table(writer* w, const std::string& keys, int64_t size) {
    std::string& out = w->update->appended;
    int64_t offset = here(*w);
    out += "xref\n";
    size_t at = 0;
    for (auto [first, count] : number_runs(w->rows)) {
        out += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int64_t i = 0; i < count; ++i, ++at) {
            char entry[40];
            std::snprintf(entry, sizeof entry, "%010lld %05lld n\r\n",
                          static_cast<long long>(w->rows[at].field2),
                          static_cast<long long>(w->rows[at].field3));
            out += entry;
        }
    }
    out += "trailer\n<< " + keys + "/Size " + std::to_string(size) + "\n/Prev " +
           std::to_string(w->file->last_offset) + "\n>>\nstartxref\n" + std::to_string(offset) +
           "\n%%EOF\n";
}

// The rewritten items by number through a table of numbers, where the
// numbers are dense enough for one: a pass over the items and the table.
static std::vector<size_t> by_number_table(const outline_model& model,
                                           const std::vector<item_change>& changes,
                                           size_t highest) {
    std::vector<uint32_t> first(highest + 1, UINT32_MAX);
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].title && !changes[i].count) continue;
        uint32_t& slot = first[static_cast<size_t>(item_number(model, model.items[i]))];
        if (slot == UINT32_MAX) slot = static_cast<uint32_t>(i);
    }
    std::vector<size_t> order;
    for (uint32_t index : first)
        if (index != UINT32_MAX) order.push_back(index);
    return order;
}

std::vector<size_t> rewritten_by_number(const outline_model& model,
                                        const std::vector<item_change>& changes) {
    size_t highest = 0, count = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].title && !changes[i].count) continue;
        highest = std::max(highest, static_cast<size_t>(item_number(model, model.items[i])));
        ++count;
    }
    if (highest <= 4 * count + 4096) return by_number_table(model, changes, highest);
    // Sparse numbers: each as its number and index in one integer, sorted.
    std::vector<uint64_t> keys;
    keys.reserve(count);
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].title && !changes[i].count) continue;
        auto number = static_cast<uint64_t>(item_number(model, model.items[i]));
        keys.push_back(number << 32 | i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k > 0 && keys[k] >> 32 == keys[k - 1] >> 32) continue;
        order.push_back(static_cast<size_t>(keys[k] & 0xFFFFFFFF));
    }
    return order;
}

// The first number free for the update's new objects: /Size, or one above
// the highest number the file holds (an entry, or a cross-reference stream)
// where /Size is lower.
static int64_t first_new_number(const lean_file& file) {
    int64_t first = file.size;
    for (size_t n = file.entries.size(); n > static_cast<size_t>(std::max<int64_t>(first, 0));
         --n) {
        if (file.entries[n - 1].type != 0) {
            first = static_cast<int64_t>(n);
            break;
        }
    }
    for (const auto& [number, offset] : file.section_streams) first = std::max(first, number + 1);
    return first;
}

bool write_lean_update(const lean_file& file, const lean_outline& outline, const numbering& numbers,
                       lean_update* update, message_log* messages) {
    update->numbered = plan_changes(outline.model, numbers, &update->changes, messages);
    std::vector<size_t> order = rewritten_by_number(outline.model, update->changes);
    update->rewritten = static_cast<int64_t>(order.size());
    if (order.empty()) return true;
    key_reader reader;
    start_key_reader(file, &reader);
    writer w{&file, &outline, &numbers, update, 0, first_new_number(file), {}};
    w.reader = &reader;
    std::string_view image = file.bytes.image;
    if (!image.empty() && image.back() != '\n' && image.back() != '\r') update->appended += "\n";
    w.base = static_cast<int64_t>(image.size()) - file.bytes.header;
    bool streams = file.last_is_stream && outline.version_allows_streams;
    // Items of another generation cannot live in an object stream.
    std::vector<size_t> streamed;
    for (size_t index : order) {
        const outline_item& item = outline.model.items[index];
        if (streams && item_generation(outline.model, item) == 0) {
            streamed.push_back(index);
            w.streamed_numbers.push_back(static_cast<uint32_t>(item_number(outline.model, item)));
        } else if (!write_plain(&w, index)) {
            return false;
        }
    }
    // The new numbers must stay within what readers take.
    update->stream_objects = objects_a_stream(streamed.size());
    if (w.next_number + static_cast<int64_t>(streamed.size() / update->stream_objects) + 2 >
        max_object_number)
        return decline_because("the update's numbers would pass the objects readers take");
    std::vector<size_t>().swap(order);
    if (!write_streams(&w, streamed)) return false;
    // The input's pages the items were read from are read no more (the
    // update is checked from its own bytes): given back, they no longer
    // count while the check runs.
    release_read_pages(image, 0, static_cast<int64_t>(image.size()));
    std::string keys;
    if (!trailer_keys(file, &keys)) return false;
    update->section.prev = file.last_offset;
    if (streams) return append_stream_section(&w, keys);
    std::sort(w.rows.begin(), w.rows.end(),
              [](const row& a, const row& b) { return a.number < b.number; });
    append_table(&w, keys, std::max<int64_t>(file.size, w.rows.back().number + 1));
    return true;
}
