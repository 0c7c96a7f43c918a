#include "output/section_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "reading/byte_class.h"
#include "reading/input_image.h"
#include "reading/pdf_string.h"
#include "reading/usable_cores.h"

// The fixed bytes of a rewritten object, each named once: the writers put
// them and the sizes are counted from them (a byte put alone counts 1).
constexpr std::string_view header_end = " obj\r<< \r";
constexpr std::string_view count_key = "/Count ";
constexpr std::string_view value_end = " \r";  // after a count
constexpr std::string_view reference_end = " R \r";
constexpr std::string_view dest_key = "/Dest ";
constexpr std::string_view literal_title_open = "/Title (";
constexpr std::string_view hex_title_open = "/Title <";
constexpr std::string_view literal_title_close = ")\r";
constexpr std::string_view hex_title_close = ">\r";
constexpr std::string_view object_end = ">> \rendobj";

constexpr int64_t size_of(std::string_view bytes) { return static_cast<int64_t>(bytes.size()); }

static std::string_view title_open(bool hex) { return hex ? hex_title_open : literal_title_open; }
static std::string_view title_close(bool hex) {
    return hex ? hex_title_close : literal_title_close;
}

// Where the bytes of a record go: room made for them all, as they were
// measured, so that each is put without a check.
namespace {
struct byte_sink {
    char* at = nullptr;
};
}  // namespace

static void put(byte_sink* out, std::string_view bytes) {
    std::memcpy(out->at, bytes.data(), bytes.size());
    out->at += bytes.size();
}

static void put(byte_sink* out, char c) { *out->at++ = c; }

// The bytes put_number writes for `value`.
static int64_t number_width(int64_t value) {
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int64_t width = value < 0 ? 2 : 1;
    // Compared, not divided; a magnitude is below 10^19, so the bound never overflows.
    for (uint64_t bound = 10; magnitude >= bound; bound *= 10) ++width;
    return width;
}

// Written from the last digit back, two at a time, into the room measured
// for them.
static void put_number(byte_sink* out, int64_t value) {
    // Generations are 0 nearly always: one digit without more ado.
    if (value >= 0 && value < 10) {
        put(out, static_cast<char>('0' + value));
        return;
    }
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* end = out->at + number_width(value);
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) *out->at = '-';
    char* at = end;
    for (; magnitude >= 100; magnitude /= 100) {
        at -= 2;
        std::memcpy(at, pairs + magnitude % 100 * 2, 2);
    }
    if (magnitude >= 10) {
        at -= 2;
        std::memcpy(at, pairs + magnitude * 2, 2);
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    out->at = end;
}

// The key a literal: its bytes are put by a copy of known length, not a call.
template <size_t size>
static void put_reference(byte_sink* out, const char (&key)[size], const object_ref& ref) {
    if (ref.number == 0) return;
    std::memcpy(out->at, key, size - 1);
    out->at += size - 1;
    put(out, ' ');
    put_number(out, ref.number);
    put(out, ' ');
    put_number(out, ref.generation);
    put(out, reference_end);
}

static int64_t reference_size(std::string_view key, const object_ref& ref) {
    if (ref.number == 0) return 0;
    return size_of(key) + 1 + number_width(ref.number) + 1 + number_width(ref.generation) +
           size_of(reference_end);
}

static void put_count(byte_sink* out, int64_t count) {
    if (count == 0) return;
    put(out, count_key);
    put_number(out, count);
    put(out, value_end);
}

static int64_t count_size(int64_t count) {
    return count == 0 ? 0 : size_of(count_key) + number_width(count) + size_of(value_end);
}

// The string body, in the same form, of the title `raw` without the `drop`
// bytes that follow its byte-order mark (an old number). A literal string is
// written again with ( ) \\ and every byte outside printable ASCII escaped.
static std::string body_without(bool hex, std::string_view raw, int64_t drop) {
    std::string bytes = decode_string(hex ? string_form::hex : string_form::literal, raw);
    size_t mark = is_utf16(bytes) ? 2 : bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    bytes.erase(mark, static_cast<size_t>(drop));
    const char* digits = "0123456789ABCDEF";
    std::string body;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (hex) {
            body += digits[b >> 4];
            body += digits[b & 15];
        } else if (b < 0x20 || b > 0x7E || c == '(' || c == ')' || c == '\\') {
            body += '\\';
            body += static_cast<char>('0' + (b >> 6));
            body += static_cast<char>('0' + ((b >> 3) & 7));
            body += static_cast<char>('0' + (b & 7));
        } else {
            body += c;
        }
    }
    return body;
}

// True when the literal string body `raw` cannot decode to text that
// begins with a byte-order mark (FE FF, FF FE or EF BB BF): its first byte
// is neither a mark's nor an escape's.
static bool cannot_begin_with_mark(std::string_view raw) {
    if (raw.empty()) return true;
    auto first = static_cast<unsigned char>(raw[0]);
    return first != 0xFE && first != 0xFF && first != 0xEF && first != '\\';
}

// What a title is written from.
namespace {
struct title_parts {
    bool hex = false;
    std::string_view raw;     // the body as read
    std::string_view number;  // empty when the title stays as it is
    int64_t drop = 0;
};
}  // namespace

// True when the title is written as its number, a space and the body as
// read: what prefix_string gives such a string, without decoding it.
static bool plainly_prefixed(const title_parts& title) {
    if (title.number.empty()) return title.drop <= 0;
    return !title.hex && title.drop <= 0 && cannot_begin_with_mark(title.raw);
}

// "/Title (...)\r" in the title's own form, the number and a space in
// front (where it has a number), for the titles that are not plainly
// prefixed.
static std::string other_title(const title_parts& title) {
    bool hex = title.hex;
    std::string_view raw = title.raw;
    std::string rest;
    if (title.drop > 0) {
        rest = body_without(hex, raw, title.drop);
        raw = rest;
    }
    std::string out(title_open(hex));
    if (title.number.empty()) {
        out += raw;  // an old number taken away, and none put in its place
    } else if (!hex && cannot_begin_with_mark(raw)) {
        out += title.number;
        out += ' ';
        out += raw;
    } else {
        std::string prefix(title.number);
        prefix += ' ';
        out += prefix_string(hex ? string_form::hex : string_form::literal, raw, prefix);
    }
    out += title_close(hex);
    return out;
}

static void put_title(byte_sink* out, const title_parts& title) {
    if (!plainly_prefixed(title)) {
        put(out, other_title(title));
        return;
    }
    put(out, title_open(title.hex));
    if (!title.number.empty()) {
        put(out, title.number);
        put(out, ' ');
    }
    put(out, title.raw);
    put(out, title_close(title.hex));
}

// The bytes put_title writes.
static int64_t title_size(const title_parts& title) {
    if (!plainly_prefixed(title)) return static_cast<int64_t>(other_title(title).size());
    int64_t number = size_of(title.number);
    return size_of(title_open(title.hex)) + (number > 0 ? number + 1 : 0) + size_of(title.raw) +
           size_of(title_close(title.hex));
}

// True when `pos` begins a line as the line reader sees lines.
static bool starts_line(std::string_view image, int64_t pos) {
    return pos == 0 || is_line_end(image[static_cast<size_t>(pos - 1)]);
}

// Each key on a line of its own; one that did not begin its line in the
// input is written after a space, so that no key comes to begin a line (an
// /Outlines key, say) where the reader would now take it for the catalog's.
static void put_other_keys(byte_sink* out, std::string_view image, const inplace_outline& outline,
                           const outline_record& record) {
    for (int64_t i = record.other_begin; i < record.other_end; ++i) {
        byte_span key = other_key(outline, record, i);
        if (!starts_line(image, key.start)) put(out, ' ');
        put(out, span_text(image, key));
        put(out, '\r');
    }
}

static int64_t other_keys_size(std::string_view image, const inplace_outline& outline,
                               const outline_record& record) {
    int64_t size = 0;
    for (int64_t i = record.other_begin; i < record.other_end; ++i) {
        byte_span key = other_key(outline, record, i);
        size += key.end - key.start + (starts_line(image, key.start) ? 1 : 2);
    }
    return size;
}

// What follows endobj on its line stays on that line, so that no header
// there comes to start a line of its own.
static void put_end(byte_sink* out, const outline_record& record) {
    put(out, object_end);
    if (record.endobj_ends_line) put(out, '\r');
}

static int64_t end_size(const outline_record& record) {
    return size_of(object_end) + (record.endobj_ends_line ? 1 : 0);
}

static void put_header(byte_sink* out, const item_values& item) {
    put_number(out, item.object_number);
    put(out, ' ');
    put_number(out, item.generation);
    put(out, header_end);
}

static int64_t header_size(const item_values& item) {
    return number_width(item.object_number) + 1 + number_width(item.generation) +
           size_of(header_end);
}

// What one record is written from.
namespace {
struct object_parts {
    item_values item;
    outline_record record;
    byte_span gap;           // what lies before its object: line ends, comments
    bool rewritten = false;  // else the object is copied as it stands
    int64_t count = 0;       // as it is to be written
    title_parts title;
};
}  // namespace

// Fills *parts with record i's: one scratch for a whole pass, as a fresh one
// a record would be zeroed a million times.
static void parts_of(const outline_section& section, size_t i, object_parts* parts) {
    const inplace_outline& outline = *section.outline;
    const numbering& numbers = *section.numbers;
    parts->item = values_of(outline.model, outline.model.items[i]);
    read_record(outline, i, &parts->record);
    parts->gap = {parts->record.gap_start, parts->record.object.start};
    parts->rewritten = numbers.reached[i] && parts->record.dictionary;
    parts->count = 0;
    parts->title = {};
    if (!parts->rewritten) return;
    parts->count = written_count(numbers, i, parts->item.count);
    if (i == 0) return;
    parts->title.hex = parts->item.title == title_form::hex;
    parts->title.raw = span_text(section.image, parts->item.title_raw);
    parts->title.number = number_of(numbers, i);
    parts->title.drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
}

// The keys of an item, in the order they are written (put_object spells
// them out).
static const std::pair<std::string_view, object_ref outline_record::*> item_references[] = {
    {"/Parent", &outline_record::parent},
    {"/Prev", &outline_record::prev},
    {"/Next", &outline_record::next},
    {"/First", &outline_record::first},
    {"/Last", &outline_record::last}};

static void put_object(byte_sink* out, std::string_view image, const inplace_outline& outline,
                       const object_parts& parts, bool root) {
    const outline_record& record = parts.record;
    put_header(out, parts.item);
    if (root) {
        put_count(out, parts.count);
        put_reference(out, "/First", record.first);
        put_reference(out, "/Last", record.last);
    } else {
        if (parts.item.title != title_form::other) put_title(out, parts.title);
        if (record.dest.end > record.dest.start) {
            put(out, dest_key);
            put(out, span_text(image, record.dest));
            put(out, '\r');
        }
        put_reference(out, "/Parent", record.parent);
        put_reference(out, "/Prev", record.prev);
        put_reference(out, "/Next", record.next);
        put_reference(out, "/First", record.first);
        put_reference(out, "/Last", record.last);
        put_count(out, parts.count);
    }
    put_other_keys(out, image, outline, record);
    put_end(out, record);
}

// The bytes put_object writes, counted from the parts.
static int64_t object_size(std::string_view image, const inplace_outline& outline,
                           const object_parts& parts, bool root) {
    const outline_record& record = parts.record;
    int64_t size = header_size(parts.item) + count_size(parts.count);
    if (root) {
        size += reference_size("/First", record.first) + reference_size("/Last", record.last);
    } else {
        if (parts.item.title != title_form::other) size += title_size(parts.title);
        if (record.dest.end > record.dest.start)
            size += size_of(dest_key) + record.dest.end - record.dest.start + 1;
        for (const auto& [key, field] : item_references) size += reference_size(key, record.*field);
    }
    return size + other_keys_size(image, outline, record) + end_size(record);
}

// The record's size in the section.
static int64_t record_size(const outline_section& section, size_t i) {
    int64_t next = i + 1 < section.starts.size() ? section.starts[i + 1] : section.size;
    return next - section.starts[i];
}

// Appends record i's bytes: what lies before its object, kept as it was,
// then the object.
static void put_record(std::string* out, const outline_section& section, size_t i,
                       object_parts* scratch) {
    parts_of(section, i, scratch);
    const object_parts& parts = *scratch;
    if (!parts.rewritten) {
        *out += slice(section.image, parts.gap.start, parts.record.object.end);
        return;
    }
    size_t before = out->size();
    out->resize(before + static_cast<size_t>(record_size(section, i)));
    byte_sink sink{out->data() + before};
    put(&sink, span_text(section.image, parts.gap));
    put_object(&sink, section.image, *section.outline, parts, i == 0);
    assert(sink.at == out->data() + out->size());
}

// Sets sizes[i], for the records in [begin, end), to the bytes record i
// takes in the section: what lies before its object, and the object.
static void measure_records(const outline_section& section, size_t begin, size_t end,
                            int64_t* sizes) {
    // The region's pages, given back behind the measure (the first run's
    // from the file's start).
    forward_release release{begin == 0 ? 0 : record_end(*section.outline, begin - 1)};
    object_parts parts;
    for (size_t i = begin; i < end; ++i) {
        parts_of(section, i, &parts);
        release_behind(section.image, parts.record.object.start, &release);
        int64_t gap = parts.gap.end - parts.gap.start;
        sizes[i] =
            gap + (parts.rewritten ? object_size(section.image, *section.outline, parts, i == 0)
                                   : parts.record.object.end - parts.record.object.start);
    }
}

// The records are measured in a few runs on threads of their own where
// there are enough of them; nothing but the sizes depends on the order.
// Each run keeps a few MiB of the region mapped behind it: a run is at least
// a hundred thousand records, so that a smaller outline is measured on one.
static void measure_all_records(const outline_section& section, int64_t* sizes) {
    size_t count = section.outline->records.size();
    size_t runs = std::clamp<size_t>(count / 100000, 1, std::max<size_t>(usable_cores(), 2) - 1);
    runs = std::min<size_t>(runs, 8);
    std::vector<std::jthread> threads;
    size_t measured = 0;  // runs before this one have a thread
    try {
        for (; measured + 1 < runs; ++measured) {
            threads.emplace_back(measure_records, std::cref(section), count * measured / runs,
                                 count * (measured + 1) / runs, sizes);
        }
    } catch (...) {
        // The runs without a thread are measured here.
    }
    measure_records(section, count * measured / runs, count, sizes);
}

void measure_section(std::string_view image, const document_map& map,
                     const inplace_outline& outline, const numbering& numbers,
                     outline_section* section) {
    section->image = image;
    section->map = &map;
    section->outline = &outline;
    section->numbers = &numbers;
    plan_outline_table(outline.model, &section->bookmark_offsets);
    section->starts.resize(outline.records.size());
    measure_all_records(*section, section->starts.data());
    // The sizes become starts, and each object's offset is noted by its number.
    int64_t size = 0;
    for (size_t i = 0; i < outline.records.size(); ++i) {
        int64_t record_size = section->starts[i];
        section->starts[i] = size;
        set_table_value(&section->bookmark_offsets,
                        item_number(outline.model, outline.model.items[i]),
                        size + record_gap(outline, i));
        size += record_size;
    }
    section->size = size;
}

// True when record i is made anew, not copied as it stands.
static bool rewritten(const outline_section& section, size_t i) {
    return section.numbers->reached[i] && record_is_dictionary(*section.outline, i);
}

// The index of the record whose bytes hold `pos`.
static size_t record_at(const outline_section& section, int64_t pos) {
    const std::vector<int64_t>& starts = section.starts;
    auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    size_t i = static_cast<size_t>(after - starts.begin());
    return i > 0 ? i - 1 : 0;
}

void section_bytes(const outline_section& section, int64_t start, int64_t end, std::string* out) {
    if (!section.outline) {
        *out += slice(section.bytes, start, end);
        return;
    }
    std::string record;
    object_parts parts;
    for (size_t i = record_at(section, start); i < section.starts.size(); ++i) {
        int64_t base = section.starts[i];
        if (base >= end) break;
        int64_t from = std::max(start, base) - base;
        int64_t to = std::min(end - base, record_size(section, i));
        if (!rewritten(section, i)) {
            // Copied as it stands: the record is the image from the end of
            // the object before it, and is read from there, however long.
            int64_t gap = i == 0 ? section.map->outline_start : record_end(*section.outline, i - 1);
            *out += slice(section.image, gap + from, gap + to);
            continue;
        }
        if (from == 0 && to == record_size(section, i)) {
            // Whole: made once, straight into the output.
            put_record(out, section, i, &parts);
            continue;
        }
        record.clear();
        put_record(&record, section, i, &parts);
        *out += slice(record, from, to);
    }
}

int64_t section_slice_end(const outline_section& section, int64_t pos) {
    if (!section.outline || section.starts.empty()) return pos + 1;
    size_t i = record_at(section, pos);
    if (!rewritten(section, i)) return pos + 1;
    return section.starts[i] + record_size(section, i);
}

static bool record_holds(const outline_section& section, size_t i, int64_t pos) {
    return i < section.starts.size() && section.starts[i] <= pos &&
           pos < section.starts[i] + record_size(section, i);
}

bool rewritten_object_at(const outline_section& section, int64_t pos, size_t* near,
                         int64_t* number) {
    if (!section.outline || section.starts.empty()) return false;
    size_t i = record_holds(section, *near + 1, pos) ? *near + 1
               : record_holds(section, *near, pos)   ? *near
                                                     : record_at(section, pos);
    *near = i;
    if (!rewritten(section, i)) return false;
    if (pos != section.starts[i] + record_gap(*section.outline, i)) return false;
    const outline_model& model = section.outline->model;
    *number = item_number(model, model.items[i]);
    return true;
}
