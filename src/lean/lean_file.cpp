#include "lean/lean_file.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "appending/flate.h"
#include "appending/xref_stream.h"
#include "lean/lean_decline.h"
#include "lean/lean_values.h"
#include "reading/byte_class.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_limits.h"
#include "reading/xref_chain.h"

namespace {
// The keys of a cross-reference section's dictionary that the reader takes.
struct section_keys {
    int64_t prev = -1;
    int64_t xref_stream = -1;
    int64_t length = -1;
    bool is_xref = false;
    bool odd = false;         // a key the reader cannot take as it stands
    xref_stream_keys layout;  // /Size, and a stream's rows and filter
    int64_t end = 0;          // after ">>"
    int64_t number = -1;      // a cross-reference stream's object number
};
}  // namespace

// No object stream or section of a real file inflates to more.
static const size_t inflate_limit = size_t{1} << 30;
// Object streams held at once, in bytes, before the oldest give way.
static const size_t stream_budget = size_t{64} << 20;

std::string_view bytes_at(const lean_bytes& bytes, int64_t offset, int64_t* pos) {
    int64_t at = offset < 0 || offset > INT64_MAX - bytes.header ? -1 : bytes.header + offset;
    auto image_size = static_cast<int64_t>(bytes.image.size());
    if (at >= 0 && at < image_size) {
        *pos = at;
        return bytes.image;
    }
    *pos = at - image_size;
    if (at < 0 || *pos >= static_cast<int64_t>(bytes.appended.size())) *pos = -1;
    return bytes.appended;
}

static int64_t integer_of(const pdf_value& value) {
    if (value.reference || value.first.kind != token_kind::integer || value.end != value.first.end)
        return -1;
    return value.first.value;
}

// /DecodeParms of a cross-reference stream: PNG predictors of one byte per
// sample and one colour, or none.
static void read_parms(std::string_view text, const pdf_value& value, section_keys* keys) {
    if (value.first.kind != token_kind::dict_open) {
        note_decline("/DecodeParms that are no dictionary");
        keys->odd = true;
        return;
    }
    for (int64_t pos = value.first.end;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) return;
        pdf_value v = read_value(text, key.end);
        if (key.kind != token_kind::name || v.end < 0) {
            note_decline("/DecodeParms that do not read");
            keys->odd = true;
            return;
        }
        int64_t n = integer_of(v);
        if (token_is(text, key, "/Predictor")) {
            keys->layout.predictor = n;
        } else if (token_is(text, key, "/Columns")) {
            keys->layout.columns = n;
        } else if ((token_is(text, key, "/Colors") || token_is(text, key, "/BitsPerComponent")) &&
                   n != (token_is(text, key, "/Colors") ? 1 : 8)) {
            note_decline("a predictor of other colours or bits than one and 8");
            keys->odd = true;
        }
        pos = v.end;
    }
}

static void read_filter(std::string_view text, const pdf_value& value, section_keys* keys) {
    bool& flate = keys->layout.flate;
    keys->layout.filtered = true;
    if (token_is(text, value.first, "/FlateDecode") && value.end == value.first.end) {
        flate = true;
        return;
    }
    // [ /FlateDecode ] alone is the same filter.
    pdf_token name = next_token(text, value.first.end);
    pdf_token close = next_token(text, name.end);
    flate = value.first.kind == token_kind::array_open && token_is(text, name, "/FlateDecode") &&
            close.kind == token_kind::array_close;
    if (!flate) note_decline("a filter other than Flate");
    keys->odd = keys->odd || !flate;
}

static void take_key(std::string_view text, const pdf_token& key, const pdf_value& value,
                     section_keys* keys) {
    if (token_is(text, key, "/Prev")) {
        keys->prev = integer_of(value);
        if (keys->prev < 0) note_decline("a /Prev that is no offset");
        keys->odd = keys->odd || keys->prev < 0;
    } else if (token_is(text, key, "/XRefStm")) {
        keys->xref_stream = integer_of(value);
        if (keys->xref_stream < 0) note_decline("an /XRefStm that is no offset");
        keys->odd = keys->odd || keys->xref_stream < 0;
    } else if (token_is(text, key, "/Size")) {
        keys->layout.size = integer_of(value);
    } else if (token_is(text, key, "/Length")) {
        keys->length = integer_of(value);
    } else if (token_is(text, key, "/Type")) {
        keys->is_xref = token_is(text, value.first, "/XRef");
    } else if (token_is(text, key, "/Filter")) {
        read_filter(text, value, keys);
    } else if (token_is(text, key, "/DecodeParms")) {
        read_parms(text, value, keys);
    } else if (token_is(text, key, "/W")) {
        if (!read_xref_integers(text, value, &keys->layout.widths))
            keys->odd = !decline_because("a /W that does not read");
    } else if (token_is(text, key, "/Index")) {
        if (!read_xref_integers(text, value, &keys->layout.index))
            keys->odd = !decline_because("an /Index that does not read");
    }
}

static bool read_keys(std::string_view text, int64_t pos, section_keys* keys) {
    pdf_token open = next_token(text, pos);
    if (open.kind != token_kind::dict_open) return decline_because("a dictionary does not read");
    for (pos = open.end;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) {
            keys->end = key.end;
            return !keys->odd;
        }
        if (key.kind != token_kind::name) return decline_because("a dictionary does not read");
        pdf_value value = read_value(text, key.end);
        if (value.end < 0) return decline_because("a dictionary does not read");
        take_key(text, key, value, keys);
        pos = value.end;
    }
}

bool dictionary_value(std::string_view text, int64_t pos, std::string_view key, int64_t* start,
                      int64_t* end) {
    pdf_token open = next_token(text, pos);
    if (open.kind != token_kind::dict_open) return false;
    for (pos = open.end;;) {
        pdf_token name = next_token(text, pos);
        if (name.kind != token_kind::name) return false;
        pdf_value value = read_value(text, name.end);
        if (value.end < 0) return false;
        if (token_is(text, name, key)) {
            *start = value.first.start;
            *end = value.end;
            return true;
        }
        pos = value.end;
    }
}

// True when an entry of an older section names another generation of an
// object that a newer one lists in use: the library keeps both, and takes
// a reference to the older generation for that object, not for null.
static bool other_generation(const lean_entry& newer, int type, int64_t three) {
    if ((newer.type != 1 && newer.type != 2) || (type != 1 && type != 2)) return false;
    int64_t generation = type == 1 ? three : 0;
    return generation != (newer.type == 1 ? int64_t{newer.field3} : 0);
}

// Records one entry of a section; the newest section's entry stands.
static bool add_entry(lean_file* file, int64_t number, int type, int64_t two, int64_t three) {
    // Object 0 heads the free list. Listed in use elsewhere than at offset 0
    // its entry leads nowhere, and readers that check every entry repair.
    if (number == 0 && (type == 2 || (type == 1 && two != 0)))
        return decline_because("an object 0 listed in use");
    if (number <= 0) return true;
    if (number > max_object_number || three < 0 || three > UINT32_MAX)
        return decline_because("an entry past the objects readers take");
    if (static_cast<size_t>(number) >= file->entries.size())
        file->entries.resize(static_cast<size_t>(number) + 1);
    lean_entry& entry = file->entries[static_cast<size_t>(number)];
    // A hybrid file's table marks free what its stream lists.
    bool gives_way = file->hybrid && entry.type == 3 && entry.section == file->section;
    // A section that lists a number twice is one readers take otherwise.
    if (entry.type != 0 && entry.section == file->section && !file->hybrid)
        return decline_because("a section lists an object twice");
    if (entry.type != 0 && !gives_way) {
        if (other_generation(entry, type, three))
            return decline_because("sections that list two generations of an object");
        if (type == 1) file->replaced.push_back(two);
        return true;
    }
    entry = {two, static_cast<uint32_t>(three), static_cast<uint8_t>(type == 0 ? 3 : type),
             file->section};
    return true;
}

static bool line_gap(std::string_view text, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (c != ' ' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// "FIRST COUNT" and the line's end, with spaces alone between.
static bool subsection_line(std::string_view text, int64_t pos) {
    auto at = static_cast<size_t>(pos);
    auto digits = [&] {
        size_t start = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        return at > start;
    };
    auto spaces = [&] {
        size_t start = at;
        while (at < text.size() && text[at] == ' ') ++at;
        return at > start;
    };
    if (!digits() || !spaces() || !digits()) return false;
    spaces();
    return at < text.size() && (text[at] == '\r' || text[at] == '\n');
}

static bool read_table(std::string_view text, int64_t pos, lean_file* file, section_keys* keys,
                       int64_t* dict_start) {
    xref_cursor cursor;
    int64_t keyword = 0;
    if (!open_xref_section(text, pos, &cursor, &keyword))
        return decline_because("a cross-reference table does not read");
    // The library takes a table without a subsection for damage and rebuilds.
    bool any_subsection = false;
    for (;;) {
        xref_entry entry;
        xref_step step = xref_step::entry;
        if (cursor.left > 0) {
            // Entries as tables write them, ten digits, five and the flag,
            // a line end between: a reader repairs others.
            int64_t before = cursor.pos;
            if (!next_plain_entry(&cursor, &entry) || entry.offset.pos - before > 2 ||
                !line_gap(text, before, entry.offset.pos))
                return decline_because("a table entry not as tables write them");
            // Each entry 20 bytes: its line end is two of them.
            std::string_view end = text.substr(static_cast<size_t>(cursor.pos), 2);
            if (end != " \r" && end != " \n" && end != "\r\n")
                return decline_because("a table entry not as tables write them");
        } else {
            int64_t before = cursor.pos;
            step = next_xref_step(&cursor, &entry);
            // A subsection's line after nothing but line ends and spaces.
            if (step == xref_step::subsection && (!line_gap(text, before, entry.offset.pos) ||
                                                  !subsection_line(text, entry.offset.pos)))
                return decline_because("a subsection line not as tables write them");
            // The library reads the line in 50 bytes and its numbers as ints:
            // a longer line, or a larger number, it takes for damage.
            if (step == xref_step::subsection &&
                (cursor.pos - before > 49 || entry.object_number > INT32_MAX ||
                 cursor.left > INT32_MAX))
                return decline_because("a subsection line the library takes for damage");
            if (step == xref_step::subsection) any_subsection = true;
        }
        if (step == xref_step::trailer) {
            if (!any_subsection) return decline_because("a table without a subsection");
            *dict_start = skip_white(text, cursor.pos);
            // startxref after the dictionary: "stream" would make it a stream's.
            if (!read_keys(text, cursor.pos, keys)) return false;
            return token_is(text, next_token(text, keys->end), "startxref") ||
                   decline_because("no startxref after a trailer");
        }
        if (step == xref_step::broken || step == xref_step::more)
            return decline_because("a cross-reference table does not read");
        if (step != xref_step::entry) continue;
        if (entry.generation > max_generation) return decline_because("a generation past 65535");
        if (!add_entry(file, entry.object_number, entry.in_use ? 1 : 0, entry.offset.value,
                       entry.generation))
            return false;
    }
}

static bool stream_entries(std::string_view raw, const section_keys& keys, lean_file* file) {
    xref_rows rows;
    if (const char* why = open_xref_rows(raw, keys.layout, max_object_number, &rows))
        return decline_because(why);
    for (xref_row row; next_xref_row(&rows, &row);)
        if (!add_entry(file, row.number, row.type, row.field2, row.field3)) return false;
    return !rows.broken || decline_because(rows.broken);
}

// True when `text`, a view of the bytes that ends where one of their
// buffers does, ends where the file does.
static bool ends_file(const lean_bytes& bytes, std::string_view text) {
    std::string_view last = bytes.appended.empty() ? bytes.image : bytes.appended;
    return text.data() + text.size() == last.data() + last.size();
}

// True when an object whose endobj ends at `end` of `text` is followed by
// more than white space before the file ends: the library, meeting the
// file's end while it looks past the object, drops it (reads it as null).
static bool more_follows(const lean_bytes& bytes, std::string_view text, int64_t end) {
    if (!ends_file(bytes, text)) return true;
    // The library skips the bytes isspace does: not a NUL, but a vertical tab.
    for (auto at = static_cast<size_t>(end); at < text.size(); ++at)
        if (!is_c_space(text[at])) return true;
    return false;
}

// The data of the stream whose dictionary ends at `dict_end`: [*start,
// *start + length), then endstream and endobj, and more after them.
static bool stream_data(const lean_bytes& bytes, std::string_view text, int64_t dict_end,
                        int64_t length, int64_t* start) {
    pdf_token keyword = next_token(text, dict_end);
    if (!token_is(text, keyword, "stream")) return decline_because("no stream keyword");
    if (length < 0) return decline_because("a stream's /Length it cannot take");
    int64_t data = keyword.end;
    auto size = static_cast<int64_t>(text.size());
    // The keyword's line ends with \n or \r\n: the library warns of others.
    if (data < size && text[static_cast<size_t>(data)] == '\r') ++data;
    if (data >= size || text[static_cast<size_t>(data)] != '\n')
        return decline_because("a stream keyword's line that does not end as readers expect");
    ++data;
    if (length > size - data) return decline_because("a stream longer than the file");
    *start = data;
    pdf_token endstream = next_token(text, data + length);
    if (!token_is(text, endstream, "endstream"))
        return decline_because("a stream's /Length that does not reach endstream");
    // Without endobj the library reads the token after endstream in its place.
    pdf_token endobj = next_token(text, endstream.end);
    if (!token_is(text, endobj, "endobj")) return decline_because("no endobj after a stream");
    return more_follows(bytes, text, endobj.end) ||
           decline_because("an object at the file's very end");
}

static bool read_stream_section(std::string_view text, int64_t pos, lean_file* file,
                                section_keys* keys, int64_t* dict_start) {
    pdf_token number = next_token(text, pos);
    pdf_token generation = next_token(text, number.end);
    pdf_token obj = next_token(text, generation.end);
    if (number.kind != token_kind::integer || generation.kind != token_kind::integer ||
        !token_is(text, obj, "obj"))
        return decline_because("a cross-reference stream's object does not read");
    keys->number = number.value;
    *dict_start = skip_white(text, obj.end);
    int64_t data = 0;
    if (!read_keys(text, obj.end, keys)) return false;
    if (!keys->is_xref) return decline_because("a section stream that is no /XRef");
    if (!stream_data(file->bytes, text, keys->end, keys->length, &data)) return false;
    // The newest section's /Size is the table's: no growth while it fills.
    int64_t size = keys->layout.size;
    if (file->entries.empty() && size > 0 && size <= max_object_number + 1)
        file->entries.reserve(static_cast<size_t>(size));
    return stream_entries(text.substr(static_cast<size_t>(data), static_cast<size_t>(keys->length)),
                          *keys, file);
}

// The integer after the last startxref of the bytes; -1 when there is none.
static int64_t startxref_value(const lean_bytes& bytes) {
    std::string_view text = bytes.appended.empty() ? bytes.image : bytes.appended;
    int64_t keyword = last_startxref(text);
    // Readers look for it near the end only, a word of its own; else they repair.
    if (keyword < 0 || static_cast<int64_t>(text.size()) - keyword > startxref_tail) return -1;
    auto at = static_cast<size_t>(keyword);
    size_t after = at + startxref_word.size();
    if ((at > 0 && is_regular(text[at - 1])) || after >= text.size() || !is_pdf_white(text[after]))
        return -1;
    pdf_token value = startxref_number(text, keyword);
    // A later startxref was passed over for what follows it (a number past
    // 64 bits, which the library refuses): the library reads that one.
    if (text.find(startxref_word, static_cast<size_t>(value.end)) != std::string_view::npos)
        return -1;
    return value.kind == token_kind::integer ? value.value : -1;
}

// True when the "xref" keyword at `pos` ends its line, as readers expect.
static bool xref_line(std::string_view text, int64_t pos) {
    auto at = static_cast<size_t>(pos) + 4;
    while (at < text.size() && text[at] == ' ') ++at;
    return at < text.size() && (text[at] == '\r' || text[at] == '\n');
}

// True when no entry gives a cross-reference stream's number to another
// object: the library takes the stream for that object.
static bool streams_numbered_apart(const lean_file& file,
                                   const std::vector<std::pair<int64_t, int64_t>>& streams) {
    for (const auto& [number, offset] : streams) {
        if (number <= 0 || static_cast<size_t>(number) >= file.entries.size()) continue;
        const lean_entry& entry = file.entries[static_cast<size_t>(number)];
        if (entry.type == 2 || (entry.type == 1 && entry.field2 != offset)) return false;
    }
    return true;
}

// Puts `older`'s entries beneath those read so far, as if its sections
// were read next: what these list stands, and what they replace of
// `older`'s is a revision's object like any other.
static bool take_older_sections(lean_file* older, lean_file* file) {
    if (file->section + older->section > 250) return decline_because("more than 250 sections");
    std::vector<lean_entry> entries = std::move(older->entries);
    size_t newer = file->entries.size();
    if (entries.size() < newer) entries.resize(newer);
    for (size_t n = 0; n < entries.size(); ++n) {
        lean_entry& entry = entries[n];
        if (n < newer && file->entries[n].type != 0) {
            if (other_generation(file->entries[n], entry.type, entry.field3))
                return decline_because("sections that list two generations of an object");
            if (entry.type == 1) file->replaced.push_back(entry.field2);
            entry = file->entries[n];
        } else if (entry.type != 0) {
            entry.section = static_cast<uint8_t>(entry.section + file->section);
        }
    }
    file->entries = std::move(entries);
    file->replaced.insert(file->replaced.end(), older->replaced.begin(), older->replaced.end());
    file->section = static_cast<uint8_t>(file->section + older->section);
    file->section_streams.insert(file->section_streams.end(), older->section_streams.begin(),
                                 older->section_streams.end());
    return true;
}

// The white space qpdf and MuPDF both skip where a section's offset points.
static bool is_skipped_before_section(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool read_lean_sections(const lean_bytes& bytes, lean_file* file, lean_file* older) {
    file->bytes = bytes;
    file->last_offset = startxref_value(bytes);
    std::unordered_set<int64_t> visited;
    std::vector<std::pair<int64_t, int64_t>>& streams = file->section_streams;
    for (int64_t offset = file->last_offset; offset >= 0;) {
        if (older && offset == older->last_offset && !visited.empty()) {
            if (!take_older_sections(older, file)) return false;
            break;
        }
        // Sections are counted in a byte: more than this many are the library's.
        if (!visited.insert(offset).second) return decline_because("a loop in the sections' /Prev");
        if (visited.size() > 250) return decline_because("more than 250 sections");
        ++file->section;
        int64_t pos = 0, dict_start = 0;
        std::string_view text = bytes_at(bytes, offset, &pos);
        if (pos < 0) return decline_because("a section's offset past the file");
        section_keys keys;
        bool stream = false;
        // The offset must name the section's first byte, or white space before
        // a cross-reference stream's object, which qpdf and MuPDF skip without
        // a word (before a table qpdf calls it damage); readers repair others.
        int64_t head = pos;
        while (head < static_cast<int64_t>(text.size()) &&
               is_skipped_before_section(text[static_cast<size_t>(head)]))
            ++head;
        if (next_token(text, head).start != head ||
            (head != pos && token_is(text, next_token(text, head), "xref")))
            return decline_because("a section's offset that is not its first byte");
        int64_t section_start = offset + (head - pos);
        pos = head;
        if (token_is(text, next_token(text, pos), "xref")) {
            if (!xref_line(text, pos))
                return decline_because("an xref keyword that does not end its line");
            if (!read_table(text, pos, file, &keys, &dict_start)) return false;
        } else {
            stream = true;
            if (!read_stream_section(text, pos, file, &keys, &dict_start)) return false;
            streams.emplace_back(keys.number, section_start);
        }
        // Every section's dictionary plain, as readers take it without repair.
        std::vector<dict_pair> pairs;
        if (!dictionary_pairs(slice(text, dict_start, keys.end), &pairs)) return false;
        if (visited.size() == 1) {
            file->last_is_stream = stream;
            file->size = keys.layout.size;
            file->trailer = std::string(text.substr(static_cast<size_t>(dict_start),
                                                    static_cast<size_t>(keys.end - dict_start)));
        }
        if (!stream && keys.xref_stream >= 0) {
            section_keys hybrid;
            int64_t at = 0, unused = 0;
            std::string_view hybrid_text = bytes_at(bytes, keys.xref_stream, &at);
            file->hybrid = true;
            bool read = at >= 0 && read_stream_section(hybrid_text, at, file, &hybrid, &unused);
            file->hybrid = false;
            if (!read) return at >= 0 ? false : decline_because("an /XRefStm past the file");
            streams.emplace_back(hybrid.number, keys.xref_stream);
        }
        offset = keys.prev;
    }
    if (file->last_offset < 0) return decline_because("no startxref near the end it reads");
    if (file->size <= 0 || file->size > max_object_number + 1)
        return decline_because("a /Size readers do not take");
    if (!streams_numbered_apart(*file, streams))
        return decline_because("a cross-reference stream's number given to another object");
    // qpdf reads every object it walks to (the page tree's among them), so an
    // entry into a stream that no plain entry lists is damage to it.
    for (const lean_entry& entry : file->entries) {
        if (entry.type != 2) continue;
        const bool listed = entry.field2 > 0 &&
                            static_cast<size_t>(entry.field2) < file->entries.size() &&
                            file->entries[static_cast<size_t>(entry.field2)].type == 1 &&
                            file->entries[static_cast<size_t>(entry.field2)].field3 == 0;
        if (!listed) return decline_because("an entry into an object stream no entry lists");
    }
    // A number past /Size is one no reader is sure of; a /Size past the
    // highest number one a reader warns of.
    if (file->entries.size() != static_cast<size_t>(file->size))
        return decline_because("a /Size other than the highest number listed and one");
    file->streams_checked = std::make_shared<std::vector<std::atomic<bool>>>(file->entries.size());
    return true;
}

// Reads "N G obj" and the value after it at `pos`.
static bool plain_object(const lean_bytes& bytes, std::string_view text, int64_t pos,
                         int64_t number, int64_t generation, lean_object* object) {
    pdf_token n = next_token(text, pos);
    pdf_token g = next_token(text, n.end);
    pdf_token obj = next_token(text, g.end);
    if (n.kind != token_kind::integer || n.value != number || g.kind != token_kind::integer ||
        g.value != generation || !token_is(text, obj, "obj"))
        return decline_because("an entry's offset that does not lead to its object");
    // Inside a longer number, it leads to another object's header.
    if (n.start == pos && number_start(text, pos) < 0)
        return decline_because("an entry's offset inside a number");
    pdf_value value = read_value(text, obj.end);
    if (value.end < 0) return decline_because("an object's value does not read");
    pdf_token after = next_token(text, value.end);
    object->text = text.substr(static_cast<size_t>(value.first.start));
    object->value_end = value.end - value.first.start;
    object->plain = true;
    object->is_stream = token_is(text, after, "stream");
    if (object->is_stream) {
        object->stream_data = after.end - value.first.start;
        return value.first.kind == token_kind::dict_open ||
               decline_because("a stream without a dictionary");
    }
    if (!token_is(text, after, "endobj")) return decline_because("an object without endobj");
    return more_follows(bytes, text, after.end) ||
           decline_because("an object at the file's very end");
}

// Object streams whose objects have all been read, or too many bytes of
// them, are let go; the caller holds no view into them now.
static void release_streams(lean_file* file) {
    if (file->stream_bytes > stream_budget) {
        file->streams.clear();
        file->stream_bytes = 0;
    }
    for (int64_t number : file->read_through) {
        auto at = file->streams.find(number);
        if (at == file->streams.end()) continue;
        file->stream_bytes -= at->second.data.size();
        file->streams.erase(at);
    }
    file->read_through.clear();
}

static bool read_stream_header(object_stream* stream, int64_t count) {
    std::string_view data = stream->data;
    int64_t pos = 0;
    for (int64_t i = 0; i < count; ++i) {
        pdf_token number = next_token(data, pos);
        pdf_token offset = next_token(data, number.end);
        if (number.kind != token_kind::integer || offset.kind != token_kind::integer ||
            offset.value < 0 || offset.value > static_cast<int64_t>(data.size()) - stream->first)
            return decline_because("an object stream's header does not read");
        stream->numbers.push_back(number.value);
        stream->offsets.push_back(offset.value);
        pos = offset.end;
    }
    if (pos > stream->first) return decline_because("an object stream's header past /First");
    // qpdf reads every object of a stream it opens, and a number named twice
    // makes the file a damaged one for it.
    std::vector<int64_t> sorted = stream->numbers;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() ||
           decline_because("an object stream that names an object twice");
}

// As qpdf reads every object of a stream it opens, any that is not one
// plain value makes the file a damaged one for it.
static bool stream_objects_plain(const object_stream* stream) {
    std::string_view data = stream->data;
    for (size_t i = 0; i < stream->offsets.size(); ++i) {
        int64_t start = stream->first + stream->offsets[i];
        int64_t end = i + 1 < stream->offsets.size() ? stream->first + stream->offsets[i + 1]
                                                     : static_cast<int64_t>(data.size());
        if (end < start || !one_plain_value(data.substr(static_cast<size_t>(start),
                                                        static_cast<size_t>(end - start))))
            return decline_because("an object stream holding an object that is no plain value");
    }
    return true;
}

// Inflates object stream `number`, once.
static object_stream* open_stream(lean_file* file, int64_t number) {
    auto found = file->streams.find(number);
    if (found != file->streams.end()) return &found->second;
    const std::vector<lean_entry>& entries = file->shared ? *file->shared : file->entries;
    if (number <= 0 || static_cast<size_t>(number) >= entries.size()) {
        note_decline("an object in an object stream not listed");
        return nullptr;
    }
    const lean_entry& entry = entries[static_cast<size_t>(number)];
    int64_t pos = 0;
    std::string_view text = bytes_at(file->bytes, entry.field2, &pos);
    lean_object object;
    if (entry.type != 1 || entry.field3 != 0 || pos < 0) {
        note_decline("an object stream that is no plain object of generation 0");
        return nullptr;
    }
    if (!plain_object(file->bytes, text, pos, number, 0, &object)) return nullptr;
    if (!object.is_stream) {
        note_decline("an object stream that is no stream");
        return nullptr;
    }
    section_keys keys;
    int64_t count = -1, first = -1, start = 0, end = 0;
    if (!read_keys(object.text, 0, &keys)) return nullptr;
    // Streams without a filter hold their objects as they stand (as qpdf's --qdf writes them).
    if (keys.layout.filtered && !keys.layout.flate) {
        note_decline("a filter other than Flate");
        return nullptr;
    }
    if (keys.layout.predictor != 1 || !dictionary_value(object.text, 0, "/N", &start, &end) ||
        !parse_int64(
            object.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
            &count) ||
        !dictionary_value(object.text, 0, "/First", &start, &end) ||
        !parse_int64(
            object.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
            &first) ||
        !dictionary_value(object.text, 0, "/Type", &start, &end) ||
        object.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) !=
            "/ObjStm" ||
        count < 0 || count > 1000000 || first < 0) {
        note_decline("an object stream's /N, /First or /Type does not read");
        return nullptr;
    }
    int64_t data = 0;
    if (!stream_data(file->bytes, object.text, keys.end, keys.length, &data)) return nullptr;
    std::string_view raw =
        object.text.substr(static_cast<size_t>(data), static_cast<size_t>(keys.length));
    const lean_crypt& crypt = file->crypt;
    if (crypt.encrypted && crypt.streams != crypt_method::none) {
        if (!decrypt_bytes(crypt.streams, object_key(crypt, crypt.streams, number, 0), raw,
                           &file->scratch))
            return nullptr;
        raw = file->scratch;
    }
    object_stream stream;
    stream.first = first;
    stream.left = count;
    // Inflated into a buffer that keeps its size, then copied at the size it came to.
    if (!keys.layout.filtered) {
        stream.data = raw;
    } else if (!inflate_bytes(raw, &file->inflated, inflate_limit)) {
        note_decline("an object stream does not inflate");
        return nullptr;
    } else {
        stream.data = file->inflated;
    }
    if (first > static_cast<int64_t>(stream.data.size())) {
        note_decline("an object stream's /First past its data");
        return nullptr;
    }
    if (!read_stream_header(&stream, count)) return nullptr;
    std::atomic<bool>* checked =
        file->streams_checked && static_cast<size_t>(number) < file->streams_checked->size()
            ? &(*file->streams_checked)[static_cast<size_t>(number)]
            : nullptr;
    if (!checked || !checked->load(std::memory_order_relaxed)) {
        if (!stream_objects_plain(&stream)) return nullptr;
        if (checked) checked->store(true, std::memory_order_relaxed);
    }
    // qpdf gives each number the header names an entry of generation 0 as it
    // reads the stream; one the sections list free, not at all, or under
    // another generation then reads as damage, no longer as null.
    for (int64_t listed : stream.numbers) {
        const lean_entry* named = listed > 0 && static_cast<size_t>(listed) < entries.size()
                                      ? &entries[static_cast<size_t>(listed)]
                                      : nullptr;
        if (!named || !(named->type == 2 || (named->type == 1 && named->field3 == 0))) {
            note_decline("an object stream that holds an object listed free or not at all");
            return nullptr;
        }
    }
    ++file->inflations;
    file->stream_bytes += stream.data.size();
    return &file->streams.emplace(number, std::move(stream)).first->second;
}

static lookup streamed_object(lean_file* file, int64_t number, const lean_entry& entry,
                              lean_object* object) {
    object_stream* stream = open_stream(file, entry.field2);
    if (!stream) return lookup::declined;
    if (entry.field3 >= stream->numbers.size() || stream->numbers[entry.field3] != number) {
        note_decline("an object stream that does not hold the object its entry says");
        return lookup::declined;
    }
    std::string_view data = stream->data;
    auto start = static_cast<size_t>(stream->first + stream->offsets[entry.field3]);
    size_t end = entry.field3 + 1 < stream->offsets.size()
                     ? static_cast<size_t>(stream->first + stream->offsets[entry.field3 + 1])
                     : data.size();
    if (end < start) {
        note_decline("an object stream's offsets out of order");
        return lookup::declined;
    }
    // The object is all its slot holds; its reader checks that one value fills it.
    std::string_view text = data.substr(start, end - start);
    int64_t first = skip_white(text, 0);
    if (--stream->left == 0) file->read_through.push_back(entry.field2);
    object->text = text.substr(static_cast<size_t>(first));
    object->value_end = static_cast<int64_t>(text.size()) - first;
    object->plain = false;
    object->is_stream = false;
    return lookup::found;
}

// Finds the object as find_object does, a stream's data unchecked.
static lookup find_value(lean_file* file, int64_t number, int64_t generation, lean_object* object) {
    const std::vector<lean_entry>& entries = file->shared ? *file->shared : file->entries;
    if (number <= 0 || static_cast<size_t>(number) >= entries.size()) return lookup::missing;
    const lean_entry& entry = entries[static_cast<size_t>(number)];
    if (entry.type == 0 || entry.type == 3) return lookup::missing;
    if (entry.type == 2) {
        if (generation != 0) return lookup::missing;
        return streamed_object(file, number, entry, object);
    }
    if (entry.field3 != generation) return lookup::missing;
    int64_t pos = 0;
    std::string_view text = bytes_at(file->bytes, entry.field2, &pos);
    if (pos < 0) note_decline("an entry's offset past the file");
    if (pos < 0 || !plain_object(file->bytes, text, pos, number, generation, object))
        return lookup::declined;
    return lookup::found;
}

// The stream's /Length: an integer given directly, or by an object that
// holds one alone; -1 for any other, which the library repairs.
static int64_t stream_length(lean_file* file, const lean_object& object) {
    int64_t start = 0, end = 0;
    if (!dictionary_value(object.text, 0, "/Length", &start, &end)) return -1;
    pdf_value value = read_value(object.text, start);
    if (!value.reference) return integer_of(value);
    lean_object target;
    if (find_value(file, value.number, value.generation, &target) != lookup::found ||
        target.is_stream)
        return -1;
    std::string_view text = target.text.substr(0, static_cast<size_t>(target.value_end));
    pdf_value length = read_value(text, 0);
    if (length.end < 0 || next_token(text, length.end).kind != token_kind::end) return -1;
    return integer_of(length);
}

void share_file(const lean_file& file, lean_file* reader) {
    reader->bytes = file.bytes;
    reader->crypt = file.crypt;
    reader->shared = &file.entries;
    reader->streams_checked = file.streams_checked;
}

lookup find_object(lean_file* file, int64_t number, int64_t generation, lean_object* object) {
    lookup found = find_value(file, number, generation, object);
    if (found != lookup::found || !object->is_stream) return found;
    // A stream's data must read as its dictionary says.
    int64_t data = 0;
    if (!stream_data(file->bytes, object->text, object->value_end, stream_length(file, *object),
                     &data))
        return lookup::declined;
    return lookup::found;
}

const std::vector<int64_t>* stream_numbers(lean_file* file, int64_t number) {
    object_stream* stream = open_stream(file, number);
    return stream ? &stream->numbers : nullptr;
}

void let_go_of_streams(lean_file* file) { release_streams(file); }
