#include "lean/lean_check.h"

#include <algorithm>

#include "lean/parallel.h"
#include "update/numbered_title.h"

// Every object but those the update writes is where the input has it, so
// that every item not rewritten reads as it did.
static std::string check_entries(const lean_file& input, const lean_file& output,
                                 const std::vector<bool>& written) {
    for (size_t n = 1; n < output.entries.size(); ++n) {
        if (n < written.size() && written[n]) continue;
        lean_entry before = n < input.entries.size() ? input.entries[n] : lean_entry{};
        const lean_entry& after = output.entries[n];
        bool listed = after.type == 1 || after.type == 2;
        bool same = listed ? before.type == after.type && before.field2 == after.field2 &&
                                 before.field3 == after.field3
                           : before.type != 1 && before.type != 2;
        if (!same) return "object " + std::to_string(n) + " is listed otherwise";
    }
    return "";
}

static std::string trailer_root(const lean_file& file) {
    int64_t start = 0, end = 0;
    if (!dictionary_value(file.trailer, 0, "/Root", &start, &end)) return {};
    return file.trailer.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

static std::string expected_title(const lean_outline& outline, const numbering& numbers, size_t i,
                                  const item_change& change) {
    const outline_model& model = outline.model;
    std::string old_title(span_text(model.title_store, item_title_raw(model, model.items[i])));
    if (!change.title) return old_title;
    int64_t drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
    return numbered_title(number_of(numbers, i), old_title, drop);
}

// What differs in rewritten item `i`, read back into `after`; "" when none.
static std::string item_fault(const lean_outline& outline, const numbering& numbers,
                              const item_change& change, size_t i, const lean_outline& after) {
    const outline_model& model = outline.model;
    const outline_item& a = model.items[i];
    size_t at = i == 0 ? 0 : 1;
    const outline_item& b = after.model.items[at];
    std::string name = "bookmark " + std::to_string(item_number(model, a)) + " " +
                       std::to_string(item_generation(model, a)) + " R";
    if (item_keys(outline, i) != item_keys(after, at)) return name + "'s keys read otherwise";
    const lean_keys& keys = outline.keys[i];
    bool titled = change.title || keys.title_direct;
    if (titled) {
        if (b.title != title_form::bytes ||
            span_text(after.model.title_store, item_title_raw(after.model, b)) !=
                expected_title(outline, numbers, i, change))
            return name + "'s title reads otherwise";
    } else if (a.title != b.title || item_title_text(outline, i) != item_title_text(after, at)) {
        return name + "'s title reads otherwise";
    }
    int64_t count = change.count ? change.new_count : item_count(model, a);
    if (after.keys[at].has_count != (change.count || keys.has_count) ||
        item_count(after.model, b) != count)
        return name + "'s /Count reads otherwise";
    return "";
}

// Reads the rewritten items `order[begin, end)` back from `output` on a
// reader of their own; "" when each reads as planned.
static std::string read_range(const lean_file& output, const lean_outline& outline,
                              const numbering& numbers, const lean_update& update,
                              const std::vector<size_t>& order, size_t begin, size_t end) {
    lean_file reader;
    reader.bytes = output.bytes;
    reader.crypt = output.crypt;
    reader.shared = &output.entries;
    lean_outline after;
    const outline_model& model = outline.model;
    for (size_t k = begin; k < end; ++k) {
        size_t i = order[k];
        const outline_item& item = model.items[i];
        if (!read_lean_item(&reader, item_number(model, item), item_generation(model, item), i == 0,
                            &after))
            return "bookmark " + std::to_string(item_number(model, item)) + " does not read";
        std::string fault = item_fault(outline, numbers, update.changes[i], i, after);
        if (!fault.empty()) return fault;
    }
    return "";
}

// Every rewritten item read back, in runs by object number (so that each
// run meets few object streams), the runs spread over threads.
static std::string read_items_back(const lean_file& output, const lean_outline& outline,
                                   const numbering& numbers, const lean_update& update) {
    const outline_model& model = outline.model;
    std::vector<size_t> order;
    for (size_t i = 0; i < update.changes.size(); ++i)
        if (update.changes[i].title || update.changes[i].count) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return item_number(model, model.items[a]) < item_number(model, model.items[b]);
    });
    const size_t run = 5000;
    size_t runs = (order.size() + run - 1) / run;
    std::vector<std::string> faults(runs);
    // The library's ciphers are kept on this thread.
    size_t threads = output.crypt.encrypted ? 1 : worth_threads(runs, run);
    bool done = run_parallel(runs, threads, [&](size_t r) {
        faults[r] = read_range(output, outline, numbers, update, order, r * run,
                               std::min(order.size(), (r + 1) * run));
        return true;
    });
    if (!done) return "it could not be read back";
    for (const std::string& fault : faults)
        if (!fault.empty()) return fault;
    return "";
}

std::string check_lean_update(const lean_file& input, const lean_outline& outline,
                              const numbering& numbers, const lean_update& update) {
    const lean_bytes& bytes = input.bytes;
    std::string fault =
        check_appended_section(bytes.image, update.appended, bytes.header, update.section);
    if (!fault.empty()) return fault;
    lean_file output;
    output.crypt = input.crypt;
    if (!read_lean_sections({bytes.image, update.appended, bytes.header}, &output))
        return "its cross-reference sections do not read";
    if (trailer_root(output) != trailer_root(input)) return "its trailer names another catalog";
    std::vector<bool> written(output.entries.size(), false);
    auto mark = [&](int64_t number) {
        if (number > 0 && static_cast<size_t>(number) < written.size())
            written[static_cast<size_t>(number)] = true;
    };
    for (int64_t number : update.new_numbers) mark(number);
    const outline_model& model = outline.model;
    for (size_t i = 0; i < update.changes.size(); ++i)
        if (update.changes[i].title || update.changes[i].count)
            mark(item_number(model, model.items[i]));
    fault = check_entries(input, output, written);
    if (!fault.empty()) return fault;
    return read_items_back(output, outline, numbers, update);
}
