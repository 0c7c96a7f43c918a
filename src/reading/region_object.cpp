#include "reading/region_object.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstring>

#include "reading/line_buffer.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_string.h"

namespace {
// What reading one object needs throughout: the object is filled in place,
// at full width, until it is whole.
struct region_reader {
    std::string_view text;
    message_log* log = nullptr;
    std::vector<std::string_view>* keys = nullptr;  // scratch: the keys of one dictionary
    bool root = false;                              // the object is the outline root
    item_values& item;
    outline_record& record;
    std::vector<byte_span>* other_keys = nullptr;  // where the keys no rule captured go
};
}  // namespace

// The first line end (CR or zero byte) in [pos, limit), or limit. Eight
// bytes at a time: every line of every outline object is passed over.
static int64_t line_end_within(std::string_view text, int64_t pos, int64_t limit) {
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highs = 0x8080808080808080;
    bool little = std::endian::native == std::endian::little;
    for (; little && pos + 8 <= limit; pos += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + pos, 8);
        uint64_t cr = word ^ (ones * '\r');
        // The lowest bit set marks the first byte that is zero in `word` or
        // in `cr`: the first line end (bytes are read little-endian). Exact
        // for the lowest: a borrow runs up only from a zero byte, so no byte
        // below the first zero is marked; marks above it are not looked at.
        uint64_t ends = ((word - ones) & ~word & highs) | ((cr - ones) & ~cr & highs);
        if (ends != 0) return pos + std::countr_zero(ends) / 8;
    }
    while (pos < limit && !is_line_end(text[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// The end of the line at `pos`, as line_end finds it; the outline's lines
// are short, and a word loop over one costs less than the calls of the search.
static int64_t short_line_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t stop = size - pos < 64 ? size : pos + 64;
    int64_t end = line_end_within(text, pos, stop);
    return end < stop || stop == size ? end : line_end(text, stop);
}

// The position just after the endobj keyword's line when only white space
// follows it there, else just after the keyword.
static int64_t end_of_endobj_line(std::string_view text, int64_t after_keyword) {
    int64_t end = short_line_end(text, after_keyword);
    if (!trim_white(slice(text, after_keyword, end)).empty()) return after_keyword;
    return end < static_cast<int64_t>(text.size()) ? end + 1 : end;
}

static void warn_unicode_title(std::string_view decoded, message_log* log) {
    // Told as "%s" has always told it: up to a zero byte.
    log_unicode_title(log, utf16_to_utf8(decoded).c_str());
}

// Takes a /Title value into the current item; false when it is not a string.
static bool capture_title(region_reader* r, const pdf_value& value) {
    std::string_view text = r->text;
    const pdf_token& first = value.first;
    char open = first.start < static_cast<int64_t>(text.size())
                    ? text[static_cast<size_t>(first.start)]
                    : '\0';
    bool literal =
        open == '(' && (first.kind == token_kind::literal_string || value.end > first.start);
    if (!literal && first.kind != token_kind::hex_string) return false;
    if (value.end - first.start < 2) return false;
    item_values& item = r->item;
    item.title = literal ? title_form::literal : title_form::hex;
    item.title_raw = {first.start + 1, value.end - 1};
    std::string_view raw = span_text(text, item.title_raw);
    string_form form = literal ? string_form::literal : string_form::hex;
    if (!may_be_utf16(form, raw)) return true;
    std::string decoded = decode_string(form, raw);
    if (is_utf16(decoded)) warn_unicode_title(decoded, r->log);
    return true;
}

// True when `key` is spelled `word`: a compare of known length, which the
// compiler makes a word compare rather than a call.
template <size_t size>
static bool key_is(std::string_view key, const char (&word)[size]) {
    return key.size() == size - 1 && (size < 3 || key[1] == word[1]) &&
           std::memcmp(key.data(), word, size - 1) == 0;
}

// True when `text` begins with `word`, compared as key_is compares.
template <size_t size>
static bool begins_with(std::string_view text, const char (&word)[size]) {
    return key_is(text.substr(0, size - 1), word);
}

static object_ref* reference_field(std::string_view key, outline_record* record, bool root) {
    if (key_is(key, "/First")) return &record->first;
    if (key_is(key, "/Last")) return &record->last;
    if (root) return nullptr;
    if (key_is(key, "/Next")) return &record->next;
    if (key_is(key, "/Parent")) return &record->parent;
    if (key_is(key, "/Prev")) return &record->prev;
    return nullptr;
}

// Takes one key of a dictionary into the current item and record when a
// rule captures it; false leaves it to be carried over as it stands.
static bool capture_key(region_reader* r, std::string_view key, const pdf_value& value) {
    if (key_is(key, "/Count")) {
        if (value.first.kind != token_kind::integer || value.reference) return false;
        r->item.count = value.first.value;
        return true;
    }
    if (object_ref* field = reference_field(key, &r->record, r->root)) {
        if (!value.reference) return false;
        *field = {value.number, value.generation};
        return true;
    }
    if (r->root) return false;
    if (key_is(key, "/Title")) {
        if (capture_title(r, value)) return true;
        r->item.title = title_form::other;
        log_warning(r->log, printf_text("the title of object %" PRId64
                                        " is not a string and stays as it is",
                                        r->item.object_number));
        return false;
    }
    if (key_is(key, "/Dest")) {
        r->record.dest = {value.first.start, value.end};
        return true;
    }
    return false;
}

// The end of a title written as raw UTF-16 after "(", or -1 when the value
// at `pos` is not one.
static int64_t utf16_title_end(std::string_view text, int64_t pos) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t open = skip_white(text, pos);
    if (open >= size || text[static_cast<size_t>(open)] != '(') return -1;
    std::string_view rest = slice(text, open + 1, size);
    if (!is_utf16(rest)) return -1;
    int64_t length = utf16_literal_end(rest);
    return length < 0 ? -1 : open + 1 + length + 1;
}

// The value of the key that ends at `pos`: a /Title in raw UTF-16 is taken
// by its own rule, as its bytes may read as any token. True when a fast
// path read it, which passes no comment on the way.
static bool read_key_value(std::string_view text, std::string_view key, int64_t pos,
                           pdf_value* value) {
    bool title = key_is(key, "/Title");
    if (title ? read_plain_literal(text, pos, value) : read_plain_value(text, pos, value))
        return true;
    int64_t raw_title_end = title ? utf16_title_end(text, pos) : -1;
    if (raw_title_end < 0) {
        *value = read_value(text, pos);
        return false;
    }
    *value = pdf_value{};
    value->first.kind = token_kind::literal_string;
    value->first.start = skip_white(text, pos);
    value->first.end = raw_title_end;
    value->end = raw_title_end;
    return false;
}

// Keys of one length mostly differ in the byte after the slash: tried
// first, before the call of a compare.
static bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.size() < 2 || a[1] == b[1]) && a == b;
}

static bool all_different(std::vector<std::string_view>* keys) {
    // An outline item has a handful of keys: compared pairwise, unsorted.
    if (keys->size() <= 16) {
        for (size_t i = 0; i < keys->size(); ++i) {
            for (size_t j = i + 1; j < keys->size(); ++j)
                if (same_key((*keys)[i], (*keys)[j])) return false;
        }
        return true;
    }
    std::sort(keys->begin(), keys->end());
    return std::adjacent_find(keys->begin(), keys->end()) == keys->end();
}

// True when the white space in [from, to) holds a comment.
static bool gap_has_comment(std::string_view text, int64_t from, int64_t to) {
    // Gaps are a byte or two: a loop, not a call.
    for (int64_t i = from; i < to; ++i)
        if (text[static_cast<size_t>(i)] == '%') return true;
    return false;
}

// The keywords that are values.
constexpr std::string_view value_words[] = {"true", "false", "null"};

// Reads the dictionary body that follows "<<" at `pos`; returns the position
// after its ">>", or -1 when it is not a well-formed dictionary. `rewritable`
// is cleared by a key that stands twice (which one a reader takes is anyone's
// guess) and by a comment between keys and values, which a rewrite would
// drop, and whose text the line reader may have taken for a line of its own:
// such an object is carried over as it stands.
static int64_t read_dictionary(region_reader* r, int64_t pos, bool* rewritable) {
    std::string_view text = r->text;
    r->keys->clear();
    bool commented = false;
    bool bare = false;
    for (;;) {
        pdf_token key;
        // What the fast paths read has no comment before it: only the full
        // reader's gaps are looked at.
        if (!read_plain_key(text, pos, &key)) {
            key = next_token(text, pos);
            commented = commented || gap_has_comment(text, pos, key.start);
        }
        if (key.kind == token_kind::dict_close) {
            *rewritable = all_different(r->keys) && !commented && !bare;
            return key.end;
        }
        if (key.kind != token_kind::name) return -1;
        std::string_view name = token_text(text, key);
        r->keys->push_back(name);
        pdf_value value;
        bool plain = read_key_value(text, name, key.end, &value);
        if (value.end < 0) return -1;
        if (!plain) commented = commented || gap_has_comment(text, key.end, value.first.start);
        // A bare word is no value (true, false and null aside); rewritten on
        // a line of its own, xref or trailer would become the line reader's.
        bool word = value.first.kind == token_kind::keyword;
        for (std::string_view literal : value_words)
            word = word && !token_is(text, value.first, literal);
        bare = bare || word;
        if (!capture_key(r, name, value)) r->other_keys->push_back({key.start, value.end});
        pos = value.end;
    }
}

static bool ends_region_scan(std::string_view text, const pdf_token& token) {
    return token.kind == token_kind::end || token_is(text, token, "xref") ||
           token_is(text, token, "trailer") || token_is(text, token, "startxref");
}

// Where an object's body ends: after its endobj keyword, or, for an object
// that has none, at the next object's header.
namespace {
struct body_end {
    int64_t pos = -1;  // -1: neither before the region's end
    bool endobj = false;
};
}  // namespace

// Reads the dictionary whose "<<" is `open` into the current record; returns
// the position after its ">>" (and in *next the token there), or -1.
static int64_t read_dictionary_body(region_reader* r, int64_t header_end, const pdf_token& open,
                                    pdf_token* next) {
    std::string_view text = r->text;
    outline_record& record = r->record;
    bool rewritable = true;
    int64_t after = read_dictionary(r, open.end, &rewritable);
    if (after >= 0) *next = next_token(text, after);
    // Comments before "<<" or after ">>" would be dropped too.
    record.dictionary = after >= 0 && rewritable &&
                        !gap_has_comment(text, header_end, open.start) &&
                        !gap_has_comment(text, after, next->start);
    if (!record.dictionary) {
        log_warning(
            r->log,
            printf_text("object %" PRId64 " at offset %" PRId64
                        " is not a dictionary this tool can read; it is copied as it stands",
                        r->item.object_number, record.object.start));
    }
    return after;
}

// Reads the body of the object whose header ends at `pos`.
static body_end read_object_body(region_reader* r, int64_t pos) {
    std::string_view text = r->text;
    outline_record& record = r->record;
    pdf_token token = next_token(text, pos);
    pdf_token next;
    int64_t after = -1;
    if (token.kind == token_kind::dict_open) {
        after = read_dictionary_body(r, pos, token, &next);
    } else if (!token_is(text, token, "endobj")) {
        after = skip_value(text, pos);
        if (after >= 0) next = next_token(text, after);
    }
    if (after >= 0) {
        token = next;
        if (token_is(text, token, "stream")) {
            after = stream_end(text, token.end);
            record.dictionary = false;  // a stream is carried over whole
            if (after >= static_cast<int64_t>(text.size())) return {};
            token = next_token(text, after);
        }
    }
    // Whatever does not read as a value is passed over up to its endobj; the
    // object is then carried over as it stands.
    while (!token_is(text, token, "endobj")) {
        record.dictionary = false;
        if (ends_region_scan(text, token)) return {};
        if (starts_object_header(text, token)) return {token.start, false};
        token = next_token(text, token.end);
    }
    return {token.end, true};
}

// What a line inside `object`, after its own header's line, holds that the
// line pass takes wherever it stands: another object's header, or an
// /Outlines key (the last one names the outline). nullptr when none does.
static const char* held_line(std::string_view text, byte_span object) {
    int64_t first = short_line_end(text, object.start);
    first = first < static_cast<int64_t>(text.size()) ? first + 1 : first;
    for (int64_t pos = first; pos < object.end;) {
        object_header header;
        int64_t after = 0;
        // A line that starts with a name holds no header: most lines do.
        if (text[static_cast<size_t>(pos)] == '/') {
            if (begins_with(text.substr(static_cast<size_t>(pos)), "/Outlines"))
                return "an /Outlines line";
        } else if (read_object_header(text, pos, &header, &after) && header.pos < object.end) {
            return "another object's header";
        }
        pos = line_end_within(text, pos, object.end) + 1;
    }
    return nullptr;
}

bool read_region_object(region_object_reader* reader, const object_header& header, int64_t after,
                        bool root, region_object* object) {
    object->item = {header.number, header.generation, 0, title_form::none, {}};
    // Copied from a blank one: assigning a fresh one zeroes it by a block
    // store, slow for its size, once an object.
    static const outline_record blank;
    object->record = blank;
    outline_record& record = object->record;
    record.object.start = header.pos;
    record.other_begin = static_cast<int64_t>(reader->keys.size());
    region_reader r{reader->text, reader->log,    &reader->names, root,
                    object->item, object->record, &reader->keys};
    body_end end = read_object_body(&r, after);
    record.other_end = static_cast<int64_t>(reader->keys.size());
    if (end.pos < 0) {
        log_refusal(reader->log, printf_text("object %" PRId64 " at offset %" PRId64
                                             " in the outline region has no endobj",
                                             header.number, header.pos));
        return false;
    }
    object->endobj = end.endobj;
    record.object.end = end.endobj ? end_of_endobj_line(reader->text, end.pos) : end.pos;
    record.endobj_ends_line = end.endobj && record.object.end != end.pos;
    const char* held = record.dictionary ? held_line(reader->text, record.object) : nullptr;
    if (held) {
        // A value that runs over such a line (an unbalanced string, say)
        // is kept as it stands, where the line stays in its place.
        record.dictionary = false;
        log_warning(reader->log, printf_text("object %" PRId64 " at offset %" PRId64
                                             " runs over %s; it is copied as it stands",
                                             header.number, record.object.start, held));
    }
    return true;
}
