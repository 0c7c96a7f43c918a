#include "reading/outline_region.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "reading/line_buffer.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_string.h"

// True when only spaces, tabs and line feeds stand between the start of the
// line and `pos`: object headers are recognised at the start of a line only.
static bool begins_line(std::string_view text, int64_t pos) {
    while (pos > 0) {
        char c = text[static_cast<size_t>(pos - 1)];
        if (is_line_end(c)) return true;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f') return false;
        --pos;
    }
    return true;
}

bool read_object_header(std::string_view text, int64_t pos, object_header* header,
                        int64_t* after) {
    int64_t limit = line_end(text, pos);
    pdf_token number = next_token(text, pos);
    if (number.kind != token_kind::integer || number.end > limit) return false;
    pdf_token generation = next_token(text, number.end);
    if (generation.kind != token_kind::integer || generation.end > limit) return false;
    pdf_token obj = next_token(text, generation.end);
    if (!token_is(text, obj, "obj") || obj.end > limit) return false;
    if (!begins_line(text, number.start)) return false;
    header->number = number.value;
    header->generation = generation.value;
    header->pos = number.start;
    *after = obj.end;
    return true;
}

// The position just after the endobj keyword's line when only white space
// follows it there, else just after the keyword.
static int64_t end_of_endobj_line(std::string_view text, int64_t after_keyword) {
    int64_t end = line_end(text, after_keyword);
    std::string_view rest = text.substr(static_cast<size_t>(after_keyword),
                                        static_cast<size_t>(end - after_keyword));
    if (!trim_white(rest).empty()) return after_keyword;
    return end < static_cast<int64_t>(text.size()) ? end + 1 : end;
}

static void warn_unicode_title(std::string_view decoded, message_log* log) {
    log_message(log, "WARNING: found a Unicode string\n");
    log_message(log, "Found closing paren\n");
    log_message(log, "Unicode string is :%s: \n", utf16be_to_utf8(decoded.substr(2)).c_str());
}

// Takes a /Title value into `record`; false when it is not a string.
static bool capture_title(std::string_view text, const pdf_token& value, int64_t value_end,
                          pdf_object* record, message_log* log) {
    char open = value.start < static_cast<int64_t>(text.size()) ? text[static_cast<size_t>(value.start)] : 0;
    bool literal = open == '(' && (value.kind == token_kind::literal_string || value_end > value.start);
    if (!literal && value.kind != token_kind::hex_string) return false;
    if (value_end - value.start < 2) return false;
    record->title = literal ? title_kind::literal : title_kind::hex;
    record->title_raw = {value.start + 1, value_end - 1};
    std::string_view raw = text.substr(static_cast<size_t>(value.start + 1),
                                       static_cast<size_t>(value_end - value.start - 2));
    string_form form =
        record->title == title_kind::literal ? string_form::literal : string_form::hex;
    if (!may_be_utf16(form, raw)) return true;
    std::string decoded = decode_string(form, raw);
    if (is_utf16(decoded)) warn_unicode_title(decoded, log);
    return true;
}

static object_ref* reference_field(std::string_view key, pdf_object* record, bool root) {
    if (key == "/First") return &record->first;
    if (key == "/Last") return &record->last;
    if (root) return nullptr;
    if (key == "/Next") return &record->next;
    if (key == "/Parent") return &record->parent;
    if (key == "/Prev") return &record->prev;
    return nullptr;
}

// Takes one key of a dictionary into `record` when a rule captures it;
// false leaves it to be carried over as it stands.
static bool capture_key(std::string_view text, std::string_view key, const pdf_value& value,
                        bool close_all, bool root, pdf_object* record, message_log* log) {
    if (key == "/Count") {
        if (value.first.kind != token_kind::integer || value.reference) return false;
        int64_t count = value.first.value;
        record->count = close_all && count > 0 ? -count : count;
        return true;
    }
    if (object_ref* field = reference_field(key, record, root)) {
        if (!value.reference) return false;
        *field = {value.number, value.generation};
        return true;
    }
    if (root) return false;
    if (key == "/Title") {
        if (capture_title(text, value.first, value.end, record, log)) return true;
        record->title = title_kind::other;
        log_message(log,
                    "WARNING: the title of object %" PRId64 " is not a string and stays as it is\n",
                    record->object_number);
        return false;
    }
    if (key == "/Dest") {
        record->dest = {value.first.start, value.end};
        return true;
    }
    return false;
}

// The end of a title written as raw UTF-16 after "(", or -1 when the value
// at `pos` is not one.
static int64_t utf16_title_end(std::string_view text, int64_t pos) {
    int64_t open = skip_white(text, pos);
    std::string_view rest = text.substr(static_cast<size_t>(std::min<int64_t>(open + 1, static_cast<int64_t>(text.size()))));
    if (open >= static_cast<int64_t>(text.size()) || text[static_cast<size_t>(open)] != '(' ||
        rest.size() < 2 || static_cast<unsigned char>(rest[0]) != 0xFE ||
        static_cast<unsigned char>(rest[1]) != 0xFF)
        return -1;
    int64_t length = utf16_literal_end(rest);
    return length < 0 ? -1 : open + 1 + length + 1;
}

static bool all_different(std::vector<std::string_view>* keys) {
    std::sort(keys->begin(), keys->end());
    return std::adjacent_find(keys->begin(), keys->end()) == keys->end();
}

// True when the white space in [from, to) holds a comment.
static bool gap_has_comment(std::string_view text, int64_t from, int64_t to) {
    return to > from && text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))
                                .find('%') != std::string_view::npos;
}

// Reads the dictionary body that follows "<<" at `pos`; returns the position
// after its ">>", or -1 when it is not a well-formed dictionary. `rewritable`
// is cleared by a key that stands twice (which one a reader takes is anyone's
// guess) and by a comment between keys and values, which a rewrite would
// drop, and whose text the line reader may have taken for a line of its own:
// such an object is carried over as it stands. `keys` is scratch space.
static int64_t read_dictionary(std::string_view text, int64_t pos, bool close_all, bool root,
                               outline_list* list, std::vector<std::string_view>* keys,
                               bool* rewritable, message_log* log) {
    pdf_object* record = &list->records.back();
    keys->clear();
    bool commented = false;
    bool bare = false;
    for (;;) {
        pdf_token key = next_token(text, pos);
        commented = commented || gap_has_comment(text, pos, key.start);
        if (key.kind == token_kind::dict_close) {
            *rewritable = all_different(keys) && !commented && !bare;
            return key.end;
        }
        if (key.kind != token_kind::name) return -1;
        std::string_view name = token_text(text, key);
        keys->push_back(name);
        pdf_value value;
        int64_t raw_title_end = name == "/Title" ? utf16_title_end(text, key.end) : -1;
        if (raw_title_end >= 0) {
            value.first.kind = token_kind::literal_string;
            value.first.start = skip_white(text, key.end);
            value.first.end = raw_title_end;
            value.end = raw_title_end;
        } else {
            value = read_value(text, key.end);
        }
        if (value.end < 0) return -1;
        commented = commented || gap_has_comment(text, key.end, value.first.start);
        // A bare word is no value (true, false and null aside); rewritten on
        // a line of its own, xref or trailer would become the line reader's.
        bool word = value.first.kind == token_kind::keyword;
        for (std::string_view literal : {"true", "false", "null"})
            word = word && !token_is(text, value.first, literal);
        bare = bare || word;
        if (!capture_key(text, name, value, close_all, root, record, log)) {
            list->other_keys.push_back({key.start, value.end});
            record->other_end = static_cast<int64_t>(list->other_keys.size());
        }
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

bool starts_object_header(std::string_view text, const pdf_token& token) {
    object_header header;
    int64_t after = 0;
    return token.kind == token_kind::integer && read_object_header(text, token.start, &header, &after) &&
           header.pos == token.start;
}

// Reads the body of the object whose header ends at `pos`.
static body_end read_object_body(std::string_view text, int64_t pos, bool close_all, bool root,
                                 outline_list* list, std::vector<std::string_view>* keys,
                                 message_log* log) {
    pdf_object* record = &list->records.back();
    pdf_token token = next_token(text, pos);
    int64_t after = -1;
    if (token.kind == token_kind::dict_open) {
        bool rewritable = true;
        after = read_dictionary(text, token.end, close_all, root, list, keys, &rewritable, log);
        // Comments before "<<" or after ">>" would be dropped too.
        record->dictionary = after >= 0 && rewritable && !gap_has_comment(text, pos, token.start) &&
                             !gap_has_comment(text, after, next_token(text, after).start);
        if (!record->dictionary)
            log_message(log,
                        "WARNING: object %" PRId64 " at offset %" PRId64
                        " is not a dictionary this tool can read; it is copied as it stands\n",
                        record->object_number, record->object.start);
    } else if (!token_is(text, token, "endobj")) {
        after = skip_value(text, pos);
    }
    if (after >= 0) {
        token = next_token(text, after);
        if (token_is(text, token, "stream")) {
            after = stream_end(text, token.end);
            record->dictionary = false;  // a stream is carried over whole
            if (after >= static_cast<int64_t>(text.size())) return {};
            token = next_token(text, after);
        }
    }
    // Whatever does not read as a value is passed over up to its endobj; the
    // object is then carried over as it stands.
    while (!token_is(text, token, "endobj")) {
        record->dictionary = false;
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
    for (int64_t pos = next_line(text, object.start); pos < object.end; pos = next_line(text, pos)) {
        object_header header;
        int64_t after = 0;
        if (read_object_header(text, pos, &header, &after) && header.pos < object.end)
            return "another object's header";
        if (line_at(text, pos).rfind("/Outlines", 0) == 0) return "an /Outlines line";
    }
    return nullptr;
}

static void note_references(const pdf_object& record, int64_t* highest) {
    *highest = std::max({*highest, record.first.number, record.next.number});
}

run_status scan_outline_region(std::string_view text, int64_t start, bool close_all,
                               outline_list* list, document_map* map, message_log* log) {
    map->outline_start = start;
    int64_t pos = start;
    int64_t highest = 0;  // the highest object that /First or /Next names so far
    std::vector<std::string_view> keys;
    for (;;) {
        object_header header;
        int64_t after = 0;
        if (!read_object_header(text, skip_white(text, pos), &header, &after)) {
            log_message(log,
                        "Error - the outline region from offset %" PRId64
                        " does not close: no object at offset %" PRId64 "\n",
                        start, skip_white(text, pos));
            return run_status::refused;
        }
        bool root = list->records.empty();
        create_record(list, header.number, header.generation)->object.start = header.pos;
        body_end end = read_object_body(text, after, close_all, root, list, &keys, log);
        if (end.pos < 0) {
            log_message(log,
                        "Error - object %" PRId64 " at offset %" PRId64
                        " in the outline region has no endobj\n",
                        header.number, header.pos);
            return run_status::refused;
        }
        pdf_object& record = list->records.back();
        record.object.end = end.endobj ? end_of_endobj_line(text, end.pos) : end.pos;
        record.endobj_ends_line = end.endobj && record.object.end != end.pos;
        const char* held = record.dictionary ? held_line(text, record.object) : nullptr;
        if (held) {
            // A value that runs over such a line (an unbalanced string, say)
            // is kept as it stands, where the line stays in its place.
            record.dictionary = false;
            log_message(log,
                        "WARNING: object %" PRId64 " at offset %" PRId64
                        " runs over %s; it is copied as it stands\n",
                        record.object_number, record.object.start, held);
        }
        map->outline_end = record.object.end;
        note_references(record, &highest);
        if (end.endobj && highest <= header.number) return run_status::ok;
        pos = record.object.end;
    }
}
