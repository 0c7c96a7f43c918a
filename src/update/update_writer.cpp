#include "update/update_writer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "update/numbered_title.h"
#include "update/object_text.h"
#include "update/qpdf_document.h"
#include "update/update_messages.h"

namespace {
// What changes in one item. The new title is made only as the item is
// written, so a million of them are never held at once.
struct item_change {
    bool title = false;
    bool count = false;
    int64_t new_count = 0;
};

struct written_object {
    int64_t number = 0;
    int64_t generation = 0;
    int64_t offset = 0;
};
}  // namespace

// The number of items in each sibling chain that starts at a first child;
// an item already counted in a chain (a cycle, a shared child) ends it, so
// the whole pass is linear.
static std::vector<int64_t> child_counts(const outline_model& model, const numbering& numbers) {
    std::vector<int64_t> counts(model.items.size(), 0);
    std::vector<bool> counted(model.items.size(), false);
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!numbers.reached[i]) continue;
        for (int32_t at = model.items[i].first_child; at >= 0 && !counted[static_cast<size_t>(at)];
             at = model.items[static_cast<size_t>(at)].next_sibling) {
            counted[static_cast<size_t>(at)] = true;
            ++counts[i];
        }
    }
    return counts;
}

// Close-all: an item with children shows none of them (minus their number);
// the root shows the top-level items, as the standard has no negative root count.
// An open level chosen by the numbering gives every reached item's count.
static void plan_counts(const outline_model& model, const numbering& numbers,
                        std::vector<item_change>* changes) {
    bool chosen = !numbers.counts.empty();
    std::vector<int64_t> counts = chosen ? numbers.counts : child_counts(model, numbers);
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (chosen ? !numbers.reached[i] : counts[i] == 0) continue;
        int64_t wanted = chosen || i == 0 ? counts[i] : -counts[i];
        if (item_count(model, model.items[i]) == wanted) continue;
        (*changes)[i].count = true;
        (*changes)[i].new_count = wanted;
    }
}

static std::string item_name(const outline_model& model, const outline_item& item) {
    return std::to_string(item_number(model, item)) + " " +
           std::to_string(item_generation(model, item)) + " R";
}

static int64_t plan_titles(const outline_model& model, const numbering& numbers,
                           std::vector<item_change>* changes, message_log* messages) {
    int64_t numbered = 0;
    for (size_t i = 1; i < model.items.size(); ++i) {
        if (number_of(numbers, i).empty()) continue;
        const outline_item& item = model.items[i];
        // An item without a title gets its number alone, as the in-place
        // path writes it.
        if (item.title == title_form::other) {
            add_warning("bookmark " + item_name(model, item) +
                            " has a title that is not a string; left as it is",
                        messages);
            continue;
        }
        (*changes)[i].title = true;
        ++numbered;
    }
    return numbered;
}

// The item's dictionary with only /Title and /Count changed; every other
// value written as it was read.
static std::string item_text(general_document* document, const outline_model& model,
                             const outline_item& item, std::string_view number, int64_t drop,
                             QPDFObjectHandle object, const item_change& change) {
    int64_t number_of_object = item_number(model, item);
    int64_t generation = item_generation(model, item);
    string_crypt crypt = object_crypt(document->pdf, static_cast<int>(number_of_object),
                                      static_cast<int>(generation));
    std::string text =
        std::to_string(number_of_object) + " " + std::to_string(generation) + " obj\n<< ";
    std::set<std::string> keys = object.getKeys();
    if (change.title) keys.insert("/Title");
    if (change.count) keys.insert("/Count");
    for (const std::string& key : keys) {
        text += name_text(key) + " ";
        if (key == "/Title" && change.title) {
            text +=
                string_text(
                    numbered_title(number,
                                   span_text(model.title_store, item_title_raw(model, item)), drop),
                    crypt) +
                " ";
        } else if (key == "/Count" && change.count) {
            text += std::to_string(change.new_count) + " ";
        } else {
            append_object_text(object.getKey(key), crypt, &text);
        }
        text += "\n";
    }
    return text + ">>\nendobj\n";
}

// The offset the file's last startxref gives; -1 when there is none.
static int64_t last_startxref(std::string_view image) {
    size_t at = image.rfind("startxref");
    if (at == std::string_view::npos) return -1;
    at += 9;
    while (at < image.size() && (image[at] == ' ' || image[at] == '\r' || image[at] == '\n' ||
                                 image[at] == '\t' || image[at] == '\f' || image[at] == '\0'))
        ++at;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < image.size() && image[at] >= '0' && image[at] <= '9' && digits < 18; ++at, ++digits)
        value = value * 10 + (image[at] - '0');
    return digits == 0 ? -1 : value;
}

// True when the section at `offset` is a cross-reference stream: anything
// but the xref keyword there (an offset the reader had to repair, say)
// gets a table, which every reader of incremental updates takes.
static bool section_is_stream(std::string_view image, int64_t offset) {
    if (offset < 0 || offset >= static_cast<int64_t>(image.size())) return false;
    size_t at = static_cast<size_t>(offset);
    while (at < image.size() && (image[at] == ' ' || image[at] == '\r' || image[at] == '\n')) ++at;
    if (image.substr(at, 4) == "xref") return false;
    return at < image.size() && image[at] >= '0' && image[at] <= '9';
}

// Where the header starts; readers look for it in the first 1024 bytes.
static int64_t header_offset(std::string_view image) {
    size_t at = image.substr(0, 1024).find("%PDF-");
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at);
}

static bool is_stream_key(const std::string& key) {
    return key == "/Type" || key == "/W" || key == "/Index" || key == "/Length" ||
           key == "/Filter" || key == "/DecodeParms";
}

// The last trailer's keys but /Prev, /XRefStm and /Size (and, from a stream
// dictionary, its own stream keys); trailer strings are never encrypted.
static std::string trailer_keys(general_document* document) {
    QPDFObjectHandle trailer = document->pdf.getTrailer();
    bool from_stream = trailer.getKey("/Type").isNameAndEquals("/XRef");
    std::string text;
    for (const std::string& key : trailer.getKeys()) {
        if (key == "/Prev" || key == "/XRefStm" || key == "/Size") continue;
        if (from_stream && is_stream_key(key)) continue;
        text += name_text(key) + " ";
        append_object_text(trailer.getKey(key), string_crypt{}, &text);
        text += "\n";
    }
    return text;
}

// One past the highest object number the file uses, so that a new object
// cannot take an existing number. /Size says it; only where an item's number
// shows /Size wrong is the whole table (a copy, large) consulted.
static int64_t object_limit(general_document* document, const outline_model& model) {
    int64_t size = 0;
    QPDFObjectHandle declared = document->pdf.getTrailer().getKey("/Size");
    if (declared.isInteger()) size = declared.getIntValue();
    bool trusted = size > 0;
    for (const outline_item& item : model.items)
        if (item_number(model, item) >= size) trusted = false;
    if (trusted) return size;
    std::map<QPDFObjGen, QPDFXRefEntry> table = document->pdf.getXRefTable();
    if (!table.empty())
        size = std::max<int64_t>(size, static_cast<int64_t>(table.rbegin()->first.getObj()) + 1);
    return size;
}

// Runs of consecutive object numbers, as subsections: first, count.
static std::vector<std::pair<int64_t, int64_t>> subsections(
    const std::vector<written_object>& objects) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const written_object& object : objects) {
        if (!runs.empty() && runs.back().first + runs.back().second == object.number) {
            ++runs.back().second;
        } else {
            runs.push_back({object.number, 1});
        }
    }
    return runs;
}

static void append_table(general_document* document, const std::vector<written_object>& objects,
                         int64_t prev, int64_t section_offset, std::string* out) {
    int64_t size = objects.empty() ? 0 : objects.back().number + 1;
    QPDFObjectHandle declared = document->pdf.getTrailer().getKey("/Size");
    if (declared.isInteger()) size = std::max<int64_t>(size, declared.getIntValue());
    *out += "xref\n";
    size_t at = 0;
    for (auto [first, count] : subsections(objects)) {
        *out += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int64_t i = 0; i < count; ++i, ++at) {
            char entry[40];
            std::snprintf(entry, sizeof entry, "%010lld %05lld n\r\n",
                          static_cast<long long>(objects[at].offset),
                          static_cast<long long>(objects[at].generation));
            *out += entry;
        }
    }
    *out += "trailer\n<< " + trailer_keys(document) + "/Size " + std::to_string(size) + "\n/Prev " +
            std::to_string(prev) + "\n>>\nstartxref\n" + std::to_string(section_offset) +
            "\n%%EOF\n";
}

static void put_field(int64_t value, int width, std::string* data) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        *data += static_cast<char>((value >> shift) & 0xFF);
}

// A cross-reference stream, itself a new object numbered with the old size,
// unfiltered and never encrypted.
static void append_stream(general_document* document, const outline_model& model,
                          std::vector<written_object> objects, int64_t prev, int64_t section_offset,
                          std::string* out) {
    int64_t number = object_limit(document, model);
    objects.push_back({number, 0, section_offset});
    int offset_width = 1;
    while (offset_width < 8 && (section_offset >> (offset_width * 8)) != 0) ++offset_width;
    std::string data, index;
    for (const written_object& object : objects) {
        put_field(1, 1, &data);
        put_field(object.offset, offset_width, &data);
        put_field(object.generation, 2, &data);
    }
    for (auto [first, count] : subsections(objects))
        index += std::to_string(first) + " " + std::to_string(count) + " ";
    *out += std::to_string(number) + " 0 obj\n<< /Type /XRef\n" + trailer_keys(document) +
            "/Size " + std::to_string(number + 1) + "\n/Prev " + std::to_string(prev) +
            "\n/W [ 1 " + std::to_string(offset_width) + " 2 ]\n/Index [ " + index + "]\n/Length " +
            std::to_string(data.size()) + "\n>>\nstream\n" + data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(section_offset) + "\n%%EOF\n";
}

static run_status write_sections(std::string_view image, general_document* document,
                                 const outline_model& model, const numbering& numbers,
                                 const std::vector<item_change>& changes, update_text* result,
                                 message_log* messages) {
    int64_t prev = last_startxref(image);
    if (prev < 0) return refuse(damaged_reason, messages);
    std::string& out = result->appended;
    // The update begins on a line of its own.
    if (!image.empty() && image.back() != '\n' && image.back() != '\r') out += "\n";
    // Offsets count from the %PDF header, as the file's own do when bytes
    // come before it.
    int64_t header = header_offset(image);
    int64_t base = static_cast<int64_t>(image.size()) - header;
    std::vector<size_t> order;
    for (size_t i = 0; i < changes.size(); ++i) {
        if ((changes[i].title || changes[i].count) && item_number(model, model.items[i]) > 0)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return item_number(model, model.items[a]) < item_number(model, model.items[b]);
    });
    std::vector<written_object> objects;
    objects.reserve(order.size());
    for (size_t i : order) {
        const outline_item& item = model.items[i];
        if (!objects.empty() && objects.back().number == item_number(model, item)) continue;
        objects.push_back({item_number(model, item), item_generation(model, item),
                           base + static_cast<int64_t>(out.size())});
        int64_t drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
        out += item_text(document, model, item, number_of(numbers, i), drop, document->items[i],
                         changes[i]);
    }
    result->rewritten = static_cast<int64_t>(objects.size());
    // Nothing changes (every bookmark skipped, say): the output is the input.
    if (objects.empty()) {
        out.clear();
        return run_status::ok;
    }
    int64_t section_offset = base + static_cast<int64_t>(out.size());
    if (section_is_stream(image, prev + header)) {
        append_stream(document, model, objects, prev, section_offset, &out);
    } else {
        append_table(document, objects, prev, section_offset, &out);
    }
    return run_status::ok;
}

run_status write_update(std::string_view image, general_document* document,
                        const outline_model& model, const numbering& numbers, bool close_all,
                        update_text* result, message_log* messages) {
    try {
        std::vector<item_change> changes(model.items.size());
        result->numbered = plan_titles(model, numbers, &changes, messages);
        if (close_all || !numbers.counts.empty()) plan_counts(model, numbers, &changes);
        if (changes[0].count && item_number(model, model.items[0]) == 0) {
            add_warning("the outline root is not an indirect object; its /Count is left as it is",
                        messages);
            changes[0].count = false;
        }
        return write_sections(image, document, model, numbers, changes, result, messages);
    } catch (const std::bad_alloc&) {
        return run_status::out_of_memory;
    } catch (const std::exception&) {
        return refuse(damaged_reason, messages);
    }
}
