#include "lean/lean_check.h"

#include <algorithm>
#include <functional>
#include <future>

#include "appending/numbered_title.h"
#include "lean/lean_decline.h"
#include "lean/lean_writer.h"
#include "lean/parallel.h"

// The newest section, as read_lean_sections counts them.
static const uint8_t newest_section = 1;

// The appended section lists nothing but what the update wrote: every
// other object is found through the input's own sections, as it was.
static std::string check_entries(const lean_file& output, const std::vector<bool>& written) {
    for (size_t n = 1; n < output.entries.size(); ++n) {
        if (output.entries[n].section != newest_section || (n < written.size() && written[n]))
            continue;
        return "it lists object " + std::to_string(n) + ", which the update did not write";
    }
    return "";
}

static std::string trailer_root(const lean_file& file) {
    int64_t start = 0, end = 0;
    if (!dictionary_value(file.trailer, 0, "/Root", &start, &end)) return {};
    return file.trailer.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The other keys' digest, with the /Title's text where it is no string written anew.
static uint64_t digest_of(uint64_t keys, std::string_view title_text) {
    uint64_t a = keys;
    uint64_t b = std::hash<std::string_view>{}(title_text);
    return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2)) ^ 1;
}

lean_expectation expect_items(const lean_outline& outline,
                              const std::vector<item_change>& changes) {
    lean_expectation expected;
    size_t count = changes.size();
    expected.digest.assign(count, 0);
    expected.titled.assign(count, false);
    expected.counted.assign(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (!changes[i].title && !changes[i].count) continue;
        const lean_keys& keys = outline.keys[i];
        bool titled = changes[i].title || keys.title_direct;
        expected.titled[i] = titled;
        expected.counted[i] = changes[i].count || keys.has_count;
        expected.digest[i] =
            digest_of(keys.digest, titled ? std::string_view() : item_title_text(outline, i));
    }
    return expected;
}

// What differs in rewritten item `i`, read back into `after`; "" when none.
static std::string item_fault(const outline_model& model, const lean_expectation& expected,
                              const numbering& numbers, const item_change& change, size_t i,
                              const lean_outline& after) {
    const outline_item& a = model.items[i];
    size_t at = i == 0 ? 0 : 1;
    const outline_item& b = after.model.items[at];
    // Named only when something differs: a million items are checked.
    auto name = [&] {
        return "bookmark " + std::to_string(item_number(model, a)) + " " +
               std::to_string(item_generation(model, a)) + " R";
    };
    bool titled = expected.titled[i];
    std::string_view title_text = titled ? std::string_view() : item_title_text(after, at);
    if (digest_of(after.keys[at].digest, title_text) != expected.digest[i])
        return name() + "'s keys read otherwise";
    if (titled ? b.title != title_form::bytes ||
                     span_text(after.model.title_store, item_title_raw(after.model, b)) !=
                         planned_title(model, numbers, i, change.title)
               : a.title != b.title)
        return name() + "'s title reads otherwise";
    int64_t count = change.count ? change.new_count : item_count(model, a);
    if (after.keys[at].has_count != expected.counted[i] || item_count(after.model, b) != count)
        return name() + "'s /Count reads otherwise";
    return "";
}

namespace {
struct read_back {
    const lean_file* output = nullptr;
    const outline_model* model = nullptr;
    const lean_expectation* expected = nullptr;
    const numbering* numbers = nullptr;
    const lean_update* update = nullptr;
    std::vector<size_t> order;  // the rewritten items, by object number
};
}  // namespace

// Reads the rewritten items `order[begin, end)` back on a reader of their
// own; "" when each reads as planned.
static std::string read_range(const read_back& r, size_t begin, size_t end) {
    lean_file reader;
    share_file(*r.output, &reader);
    lean_outline after;
    const outline_model& model = *r.model;
    for (size_t k = begin; k < end; ++k) {
        size_t i = r.order[k];
        const outline_item& item = model.items[i];
        if (!read_lean_item(&reader, item_number(model, item), item_generation(model, item), i == 0,
                            &after))
            return "bookmark " + std::to_string(item_number(model, item)) + " does not read";
        std::string fault =
            item_fault(model, *r.expected, *r.numbers, r.update->changes[i], i, after);
        if (!fault.empty()) return fault;
    }
    return "";
}

// Every rewritten item read back, in runs by object number (so that each
// run meets few object streams), the runs spread over threads.
static std::string read_items_back(read_back* r) {
    const outline_model& model = *r->model;
    const std::vector<item_change>& changes = r->update->changes;
    r->order = rewritten_by_number(model, changes);
    // A run a new object stream: each inflated once.
    size_t objects = r->update->stream_objects;
    const size_t run = objects > 0 ? objects : 5000;
    size_t runs = (r->order.size() + run - 1) / run;
    std::vector<std::string> faults(runs);
    // The library's ciphers are kept on this thread.
    size_t threads = r->output->crypt.encrypted ? 1 : worth_threads(runs, run);
    bool done = run_parallel(runs, threads, [&](size_t k) {
        faults[k] = read_range(*r, k * run, std::min(r->order.size(), (k + 1) * run));
        return true;
    });
    if (!done) return "it could not be read back";
    for (const std::string& fault : faults)
        if (!fault.empty()) return fault;
    return "";
}

// What the lean reader finds in the output; "" when it reads as planned.
static std::string read_output(lean_file* input, const outline_model& model,
                               const lean_expectation& expected, const numbering& numbers,
                               const lean_update& update) {
    const lean_bytes& bytes = input->bytes;
    lean_file output;
    output.crypt = input->crypt;
    if (!read_lean_sections({bytes.image, update.appended, bytes.header}, &output, input))
        return "its cross-reference sections do not read";
    if (trailer_root(output) != trailer_root(*input)) return "its trailer names another catalog";
    std::vector<bool> written(output.entries.size(), false);
    auto mark = [&](int64_t number) {
        if (number > 0 && static_cast<size_t>(number) < written.size())
            written[static_cast<size_t>(number)] = true;
    };
    for (int64_t number : update.new_numbers) mark(number);
    for (size_t i = 0; i < update.changes.size(); ++i) {
        if (update.changes[i].title || update.changes[i].count)
            mark(item_number(model, model.items[i]));
    }
    std::string fault = check_entries(output, written);
    if (!fault.empty()) return fault;
    read_back r{&output, &model, &expected, &numbers, &update, {}};
    return read_items_back(&r);
}

std::string check_lean_update(lean_file* input, const outline_model& model,
                              const lean_expectation& expected, const numbering& numbers,
                              const lean_update& update) {
    const lean_bytes& bytes = input->bytes;
    auto check_section = [&] {
        return check_appended_section(bytes.image, update.appended, bytes.header, update.section);
    };
    // The two readers apart, at once where a thread can be had; the section's
    // own check is told first, as it says more of what went wrong.
    std::future<std::string> section;
    try {
        section = std::async(std::launch::async, check_section);
    } catch (...) {
        std::string fault = check_section();
        if (!fault.empty()) return fault;
    }
    std::string fault = read_output(input, model, expected, numbers, update);
    if (section.valid()) {
        std::string first;
        try {
            first = section.get();
        } catch (...) {
            first = "the new cross-reference section could not be checked";
        }
        if (!first.empty()) return first;
    }
    return fault;
}
