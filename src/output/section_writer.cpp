#include "output/section_writer.h"

#include <algorithm>
#include <charconv>

#include "reading/byte_class.h"
#include "reading/pdf_string.h"

static void put_number(std::string* out, int64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, static_cast<size_t>(result.ptr - digits));
}

static void put_reference(std::string* out, const char* key, const object_ref& ref) {
    if (ref.number == 0) return;
    *out += key;
    *out += ' ';
    put_number(out, ref.number);
    *out += ' ';
    put_number(out, ref.generation);
    *out += " R \r";
}

static void put_count(std::string* out, int64_t count) {
    if (count == 0) return;
    *out += "/Count ";
    put_number(out, count);
    *out += " \r";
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
// begins with a byte-order mark (FE FF or EF BB BF): its first byte is
// neither a mark's nor an escape's.
static bool cannot_begin_with_mark(std::string_view raw) {
    if (raw.empty()) return true;
    auto first = static_cast<unsigned char>(raw[0]);
    return first != 0xFE && first != 0xEF && first != '\\';
}

// "/Title (...)\r" in the title's own form, the number and a space in front.
static void put_title(std::string* out, std::string_view image, const outline_item& item,
                      std::string_view number, int64_t drop) {
    bool hex = item.title == title_form::hex;
    std::string_view raw = span_text(image, item.title_raw);
    std::string rest;
    if (!number.empty() && drop > 0) {
        rest = body_without(hex, raw, drop);
        raw = rest;
    }
    *out += hex ? "/Title <" : "/Title (";
    if (number.empty()) {
        *out += raw;
    } else if (!hex && cannot_begin_with_mark(raw)) {
        // What prefix_string gives such a string, without decoding it.
        *out += number;
        *out += ' ';
        *out += raw;
    } else {
        *out += prefix_string(hex ? string_form::hex : string_form::literal, raw,
                              std::string(number) + " ");
    }
    *out += hex ? ">\r" : ")\r";
}

// True when `pos` begins a line as the line reader sees lines.
static bool starts_line(std::string_view image, int64_t pos) {
    return pos == 0 || is_line_end(image[static_cast<size_t>(pos - 1)]);
}

// Each key on a line of its own; one that did not begin its line in the
// input is written after a space, so that no key comes to begin a line (an
// /Outlines key, say) where the reader would now take it for the catalog's.
static void put_other_keys(std::string* out, std::string_view image, const inplace_outline& outline,
                           const outline_record& record) {
    for (int64_t i = record.other_begin; i < record.other_end; ++i) {
        const byte_span& key = outline.other_keys[static_cast<size_t>(i)];
        if (!starts_line(image, key.start)) *out += ' ';
        *out += span_text(image, key);
        *out += '\r';
    }
}

// What follows endobj on its line stays on that line, so that no header
// there comes to start a line of its own.
static void put_end(std::string* out, const outline_record& record) {
    *out += record.endobj_ends_line ? ">> \rendobj\r" : ">> \rendobj";
}

static void put_header(std::string* out, const outline_item& item) {
    put_number(out, item.object_number);
    *out += ' ';
    put_number(out, item.generation);
    *out += " obj\r<< \r";
}

// What one object is written from.
namespace {
struct object_parts {
    const outline_item& item;
    const outline_record& record;
    int64_t count = 0;  // as it is to be written
};
}  // namespace

static void put_root(std::string* out, std::string_view image, const inplace_outline& outline,
                     const object_parts& root) {
    put_header(out, root.item);
    put_count(out, root.count);
    put_reference(out, "/First", root.record.first);
    put_reference(out, "/Last", root.record.last);
    put_other_keys(out, image, outline, root.record);
    put_end(out, root.record);
}

static void put_item(std::string* out, std::string_view image, const inplace_outline& outline,
                     const object_parts& parts, std::string_view number, int64_t drop) {
    const outline_record& record = parts.record;
    put_header(out, parts.item);
    if (parts.item.title != title_form::other) put_title(out, image, parts.item, number, drop);
    if (record.dest.end > record.dest.start) {
        *out += "/Dest ";
        *out += span_text(image, record.dest);
        *out += '\r';
    }
    put_reference(out, "/Parent", record.parent);
    put_reference(out, "/Prev", record.prev);
    put_reference(out, "/Next", record.next);
    put_reference(out, "/First", record.first);
    put_reference(out, "/Last", record.last);
    put_count(out, parts.count);
    put_other_keys(out, image, outline, record);
    put_end(out, record);
}

// Appends record i's bytes: what lies before its object (line ends,
// comments), kept as it was, then the object.
static void put_record(std::string* out, const outline_section& section, size_t i) {
    std::string_view image = section.image;
    const inplace_outline& outline = *section.outline;
    const numbering& numbers = *section.numbers;
    const outline_item& item = outline.model.items[i];
    const outline_record& record = outline.records[i];
    int64_t gap = i == 0 ? section.map->outline_start : outline.records[i - 1].object.end;
    *out += span_text(image, {gap, record.object.start});
    object_parts parts{item, record, written_count(numbers, i, item)};
    if (!numbers.reached[i] || !record.dictionary) {
        *out += span_text(image, record.object);
    } else if (i == 0) {
        put_root(out, image, outline, parts);
    } else {
        int64_t drop = i < numbers.drop.size() ? numbers.drop[i] : 0;
        put_item(out, image, outline, parts, number_of(numbers, i), drop);
    }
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
    std::string scratch;
    int64_t size = 0;
    for (size_t i = 0; i < outline.records.size(); ++i) {
        const outline_record& record = outline.records[i];
        section->starts[i] = size;
        int64_t gap = i == 0 ? map.outline_start : outline.records[i - 1].object.end;
        set_table_value(&section->bookmark_offsets, outline.model.items[i].object_number,
                        size + record.object.start - gap);
        scratch.clear();
        put_record(&scratch, *section, i);
        size += static_cast<int64_t>(scratch.size());
    }
    section->size = size;
}

// The index of the record whose bytes hold `pos`.
static size_t record_at(const outline_section& section, int64_t pos) {
    const std::vector<int64_t>& starts = section.starts;
    auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    size_t i = static_cast<size_t>(after - starts.begin());
    return i > 0 ? i - 1 : 0;
}

// The record's size in the section.
static int64_t record_size(const outline_section& section, size_t i) {
    int64_t next = i + 1 < section.starts.size() ? section.starts[i + 1] : section.size;
    return next - section.starts[i];
}

void section_bytes(const outline_section& section, int64_t start, int64_t end, std::string* out) {
    if (!section.outline) {
        *out += slice(section.bytes, start, end);
        return;
    }
    std::string record;
    for (size_t i = record_at(section, start); i < section.starts.size(); ++i) {
        int64_t base = section.starts[i];
        if (base >= end) break;
        int64_t from = std::max(start, base) - base;
        int64_t to = std::min(end - base, record_size(section, i));
        const outline_record& kept = section.outline->records[i];
        if (!section.numbers->reached[i] || !kept.dictionary) {
            // Copied as it stands: the record is the image from the end of
            // the object before it, and is read from there, however long.
            int64_t gap =
                i == 0 ? section.map->outline_start : section.outline->records[i - 1].object.end;
            *out += slice(section.image, gap + from, gap + to);
            continue;
        }
        record.clear();
        put_record(&record, section, i);
        *out += slice(record, from, to);
    }
}

int64_t section_slice_end(const outline_section& section, int64_t pos) {
    if (!section.outline || section.starts.empty()) return pos + 1;
    size_t i = record_at(section, pos);
    if (!section.numbers->reached[i] || !section.outline->records[i].dictionary) return pos + 1;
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
    const outline_record& record = section.outline->records[i];
    if (!section.numbers->reached[i] || !record.dictionary) return false;
    int64_t gap = i == 0 ? section.map->outline_start : section.outline->records[i - 1].object.end;
    if (pos != section.starts[i] + record.object.start - gap) return false;
    *number = section.outline->model.items[i].object_number;
    return true;
}
