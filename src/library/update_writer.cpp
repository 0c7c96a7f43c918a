#include "library/update_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>

#include "appending/number_runs.h"
#include "appending/numbered_title.h"
#include "appending/update_messages.h"
#include "library/object_places.h"
#include "library/object_text.h"
#include "library/qpdf_document.h"
#include "reading/pdf_header.h"
#include "reading/pdf_limits.h"

// A table's entry holds ten digits of offset (and five of generation).
static const int64_t max_table_offset = 9999999999;
static const char* repair_hint = "repair it with: qpdf in.pdf repaired.pdf";

static std::string item_name(const outline_model& model, const outline_item& item) {
    return std::to_string(item_number(model, item)) + " " +
           std::to_string(item_generation(model, item)) + " R";
}

// The item's dictionary with only /Title and /Count changed; every other
// value written as it was read, a key whose reference finds nothing among
// them. The references it holds are added to `references`; `*faithful` is
// cleared where a value holds a key the library made up.
static std::string item_text(general_document* document, const outline_model& model,
                             const outline_item& item, std::string_view number, int64_t drop,
                             QPDFObjectHandle object, const item_change& change,
                             std::vector<QPDFObjectHandle>* references, bool* faithful) {
    int64_t number_of_object = item_number(model, item);
    int64_t generation = item_generation(model, item);
    string_crypt crypt = object_crypt(document->pdf, static_cast<int>(number_of_object),
                                      static_cast<int>(generation));
    std::string text =
        std::to_string(number_of_object) + " " + std::to_string(generation) + " obj\n<< ";
    std::map<std::string, QPDFObjectHandle> values = object.getDictAsMap();
    if (change.title) values["/Title"] = QPDFObjectHandle::newNull();
    if (change.count) values["/Count"] = QPDFObjectHandle::newNull();
    for (const auto& [key, value] : values) {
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
        } else if (!append_object_text(value, crypt, &text, references)) {
            *faithful = false;
        }
        text += "\n";
    }
    return text + ">>\nendobj\n";
}

// Refuses an item that cannot be written back as the file has it: a number
// out of range, or a dictionary the library read only by guessing (keys it
// made up, values it put in place of what it could not read).
static run_status check_item(general_document* document, const outline_model& model,
                             const outline_item& item, QPDFObjectHandle object,
                             message_log* messages) {
    std::string name = "bookmark " + item_name(model, item);
    int64_t generation = item_generation(model, item);
    if (generation < 0 || generation > max_generation)
        return refuse(name + " has a generation out of range; " + repair_hint, messages);
    auto damaged = document->damaged.find(object_key(object.getObjGen()));
    if (damaged != document->damaged.end()) {
        return refuse(name + " is damaged: the PDF library read it only by guessing at it",
                      damaged->second, messages);
    }
    for (const auto& [key, value] : object.getDictAsMap()) {
        if (is_made_up_key(key))
            return refuse(name + " is damaged: the PDF library made up its key " + key, messages);
    }
    return run_status::ok;
}

// Refuses an item whose references name an object the library cannot read
// where the file holds one: in a damaged file (where the library's search
// may have missed it) or where reading it gave a warning.
static run_status check_references(general_document* document, const outline_model& model,
                                   const outline_item& item, bool repaired,
                                   const std::vector<QPDFObjectHandle>& references,
                                   message_log* messages) {
    for (QPDFObjectHandle reference : references) {
        QPDFObjectHandle target = reference;
        bool missing = target.isNull();
        collect_warnings(document);
        if (!missing || (!repaired && !document->damaged.count(object_key(reference.getObjGen()))))
            continue;
        return refuse("bookmark " + item_name(model, item) + " refers to object " +
                          std::to_string(reference.getObjectID()) + " " +
                          std::to_string(reference.getGeneration()) +
                          ", which the PDF library cannot read in this damaged file; " +
                          repair_hint,
                      messages);
    }
    return run_status::ok;
}

static bool is_stream_key(const std::string& key) {
    return key == "/Type" || key == "/W" || key == "/Index" || key == "/Length" ||
           key == "/Filter" || key == "/DecodeParms";
}

// The last trailer's keys but /Prev, /XRefStm and /Size (and, from a stream
// dictionary, its own stream keys); trailer strings are never encrypted.
// False when the library made one up: the trailer is damaged.
static bool trailer_keys(general_document* document, std::string* text) {
    // The trailer's keys are written again as read: not where the library guessed at them.
    if (document->trailer_guessed) return false;
    QPDFObjectHandle trailer = document->pdf.getTrailer();
    bool from_stream = trailer.getKey("/Type").isNameAndEquals("/XRef");
    for (const std::string& key : trailer.getKeys()) {
        if (key == "/Prev" || key == "/XRefStm" || key == "/Size") continue;
        if (from_stream && is_stream_key(key)) continue;
        *text += name_text(key) + " ";
        if (is_made_up_key(key) ||
            !append_object_text(trailer.getKey(key), string_crypt{}, text, nullptr))
            return false;
        *text += "\n";
    }
    return true;
}

static run_status refuse_trailer(message_log* messages) {
    return refuse(
        std::string("the file's trailer is damaged: the PDF library read it only by guessing at "
                    "it; ") +
            repair_hint,
        messages);
}

// One past the highest object number the file uses, so that a new object
// cannot take an existing number: /Size where it is a count a reader takes,
// or more where the file holds a higher number (`highest`, its entries' and
// its cross-reference streams') or an item shows it wrong.
static int64_t object_limit(general_document* document, const outline_model& model,
                            int64_t highest) {
    int64_t size = 0;
    QPDFObjectHandle declared = document->pdf.getTrailer().getKey("/Size");
    if (declared.isInteger()) size = declared.getIntValue();
    if (size <= 0 || size > max_object_number + 1) size = 1;
    size = std::max(size, highest + 1);
    for (const outline_item& item : model.items)
        size = std::max(size, item_number(model, item) + 1);
    return size;
}

static std::string prev_text(int64_t prev) {
    return prev < 0 ? std::string() : "/Prev " + std::to_string(prev) + "\n";
}

static run_status append_table(general_document* document, const std::vector<object_place>& rows,
                               int64_t size, int64_t prev, int64_t section_offset, std::string* out,
                               message_log* messages) {
    *out += "xref\n";
    size_t at = 0;
    for (auto [first, count] : number_runs(rows)) {
        *out += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int64_t i = 0; i < count; ++i, ++at) {
            const object_place& row = rows[at];
            if (row.type == 2 || row.field2 > max_table_offset)
                return refuse("the file is too large for its cross-reference table", messages);
            char entry[40];
            std::snprintf(entry, sizeof entry, "%010lld %05lld %c\r\n",
                          static_cast<long long>(row.field2), static_cast<long long>(row.field3),
                          row.type == 0 ? 'f' : 'n');
            *out += entry;
        }
    }
    std::string keys;
    if (!trailer_keys(document, &keys)) return refuse_trailer(messages);
    *out += "trailer\n<< " + keys + "/Size " + std::to_string(size) + "\n" + prev_text(prev) +
            ">>\nstartxref\n" + std::to_string(section_offset) + "\n%%EOF\n";
    return run_status::ok;
}

static void put_field(int64_t value, int width, std::string* data) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        *data += static_cast<char>((value >> shift) & 0xFF);
}

// A cross-reference stream, itself a new object numbered `number`,
// unfiltered and never encrypted.
static run_status append_stream(general_document* document, std::vector<object_place> rows,
                                int64_t number, int64_t prev, int64_t section_offset,
                                std::string* out, message_log* messages) {
    std::string keys;
    if (!trailer_keys(document, &keys)) return refuse_trailer(messages);
    rows.push_back({number, 1, section_offset, 0});
    int64_t widest = 0;
    for (const object_place& row : rows) widest = std::max(widest, row.field2);
    int width = 1;
    while (width < 8 && (widest >> (width * 8)) != 0) ++width;
    std::string data;
    for (const object_place& row : rows) {
        put_field(row.type, 1, &data);
        put_field(row.field2, width, &data);
        put_field(row.field3, 2, &data);
    }
    *out += std::to_string(number) + " 0 obj\n<< /Type /XRef\n" + keys + "/Size " +
            std::to_string(number + 1) + "\n" + prev_text(prev) + "/W [ 1 " +
            std::to_string(width) + " 2 ]\n/Index [ " + index_text(number_runs(rows)) +
            "]\n/Length " + std::to_string(data.size()) + "\n>>\nstream\n" + data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(section_offset) + "\n%%EOF\n";
    return run_status::ok;
}

// True when the file's version (its header, or the catalog's /Version)
// allows cross-reference streams: from PDF 1.5 on.
static bool allows_streams(general_document* document) {
    if (version_at_least_1_5(document->pdf.getPDFVersion())) return true;
    QPDFObjectHandle version = document->pdf.getRoot().getKey("/Version");
    return version.isName() && version_at_least_1_5(version.getName().substr(1));
}

static std::vector<object_place> rows_of(const std::vector<written_object>& objects) {
    std::vector<object_place> rows;
    rows.reserve(objects.size());
    for (const written_object& object : objects)
        rows.push_back({object.number, 1, object.offset, object.generation});
    return rows;
}

// The section of a repaired file: every object where the library found it
// (on the first byte of its header, or where its stream's header puts it),
// those written again where they now stand, and no /Prev, so that no reader
// has to repair the output again.
static run_status append_full_section(const update_basis& basis, general_document* document,
                                      const std::vector<written_object>& objects,
                                      int64_t section_offset, std::string* out,
                                      message_log* messages) {
    std::vector<object_place> places;
    std::string fault = place_objects(document, basis.image, basis.header, &places);
    if (!fault.empty())
        return refuse(std::string("the file is damaged: ") + fault + "; " + repair_hint, messages);
    std::map<int64_t, object_place> rows;
    rows[0] = {0, 0, 0, max_generation};
    for (const object_place& place : places) {
        if (place.field3 < 0 || place.field3 > max_generation)
            return refuse(std::string("the file is damaged; ") + repair_hint, messages);
        rows[place.number] = place;
    }
    bool streams = false;
    for (const written_object& object : objects)
        rows[object.number] = {object.number, 1, object.offset, object.generation};
    std::vector<object_place> listed;
    listed.reserve(rows.size());
    for (const auto& [number, row] : rows) {
        listed.push_back(row);
        streams = streams || row.type == 2;
    }
    // A table's /Size is one above its highest number, as readers check; a
    // new stream's number is past /Size and every number the file holds.
    int64_t size = listed.back().number + 1;
    // The sections of a damaged file may not read: every header counts.
    if (streams) {
        size = object_limit(
            document, {},
            std::max({size - 1, basis.chain.highest_stream, highest_header_number(basis.image)}));
    }
    if (size > max_object_number + 1) {
        return refuse(
            std::string("the file is damaged, and holds an object number out of range; ") +
                repair_hint,
            messages);
    }
    if (!streams) return append_table(document, listed, size, -1, section_offset, out, messages);
    if (!allows_streams(document)) {
        return refuse(std::string("the file is damaged, and its objects in object streams cannot "
                                  "be listed in a PDF 1.4 table; ") +
                          repair_hint,
                      messages);
    }
    return append_stream(document, listed, size, -1, section_offset, out, messages);
}

static run_status write_items(const update_basis& basis, general_document* document,
                              const outline_model& model, const numbering& numbers,
                              std::vector<written_object>* objects, update_text* result,
                              message_log* messages) {
    const std::vector<item_change>& changes = result->changes;
    std::string& out = result->appended;
    int64_t base = static_cast<int64_t>(basis.image.size()) - basis.header;
    std::vector<size_t> order;
    for (size_t i = 0; i < changes.size(); ++i) {
        if ((changes[i].title || changes[i].count) && item_number(model, model.items[i]) > 0)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return item_number(model, model.items[a]) < item_number(model, model.items[b]);
    });
    objects->reserve(order.size());
    std::vector<QPDFObjectHandle> references;
    for (size_t i : order) {
        const outline_item& item = model.items[i];
        if (!objects->empty() && objects->back().number == item_number(model, item)) continue;
        run_status status = check_item(document, model, item, document->items[i], messages);
        if (status != run_status::ok) return status;
        objects->push_back({item_number(model, item), item_generation(model, item),
                            base + static_cast<int64_t>(out.size())});
        int64_t drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
        references.clear();
        bool faithful = true;
        out += item_text(document, model, item, number_of(numbers, i), drop, document->items[i],
                         changes[i], &references, &faithful);
        if (!faithful) {
            return refuse("bookmark " + item_name(model, item) +
                              " is damaged: the PDF library made up keys in its values",
                          messages);
        }
        status = check_references(document, model, item, !basis.chain.sound || document->repaired,
                                  references, messages);
        if (status != run_status::ok) return status;
    }
    return run_status::ok;
}

static run_status write_sections(const update_basis& basis, general_document* document,
                                 const outline_model& model, const numbering& numbers,
                                 update_text* result, message_log* messages) {
    std::string_view image = basis.image;
    std::string& out = result->appended;
    // The update begins on a line of its own.
    if (!image.empty() && image.back() != '\n' && image.back() != '\r') out += "\n";
    std::vector<written_object> objects;
    run_status status = write_items(basis, document, model, numbers, &objects, result, messages);
    if (status != run_status::ok) return status;
    result->rewritten = static_cast<int64_t>(objects.size());
    // Nothing changes (every bookmark skipped, say): the output is the input.
    if (objects.empty()) {
        out.clear();
        return run_status::ok;
    }
    int64_t section_offset =
        static_cast<int64_t>(image.size()) - basis.header + static_cast<int64_t>(out.size());
    // Reading the items' references may have made the library repair the file.
    result->repaired = !basis.chain.sound || document->repaired;
    // An entry that leads a reader elsewhere than to its object: readers that
    // repair what they meet would read past the update.
    int64_t highest = basis.chain.highest_stream;
    if (!result->repaired && !entries_land(document, basis.image, basis.header, &highest))
        result->repaired = true;
    result->section.objects = objects;
    if (result->repaired) {
        result->section.prev = -1;
        return append_full_section(basis, document, objects, section_offset, &out, messages);
    }
    int64_t prev = basis.chain.last_offset;
    result->section.prev = prev;
    int64_t limit = object_limit(document, model, highest);
    if (basis.chain.last_is_stream && allows_streams(document)) {
        return append_stream(document, rows_of(objects), limit, prev, section_offset, &out,
                             messages);
    }
    return append_table(document, rows_of(objects), std::max(limit, objects.back().number + 1),
                        prev, section_offset, &out, messages);
}

run_status write_update(const update_basis& basis, general_document* document,
                        const outline_model& model, const numbering& numbers, update_text* result,
                        message_log* messages) {
    try {
        result->numbered = plan_changes(model, numbers, &result->changes, messages);
        return write_sections(basis, document, model, numbers, result, messages);
    } catch (const std::bad_alloc&) {
        return run_status::out_of_memory;
    } catch (const std::exception& error) {
        return refuse(std::string("the file is damaged; ") + repair_hint, error.what(), messages);
    }
}
