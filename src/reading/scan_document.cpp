#include "reading/scan_document.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "reading/input_image.h"
#include "reading/line_buffer.h"
#include "reading/object_header.h"
#include "reading/outline_region.h"
#include "reading/pdf_lexer.h"
#include "reading/xref_entries.h"

static bool contains(std::string_view line, std::string_view word) {
    return line.find(word) != std::string_view::npos;
}

// True when a dictionary's ">>" comes right before `pos`, white space and
// line ends aside.
static bool follows_dictionary(std::string_view text, int64_t pos) {
    while (pos > 0 && is_pdf_white(text[static_cast<size_t>(pos - 1)])) --pos;
    return pos >= 2 && slice(text, pos - 2, pos) == ">>";
}

// Where the data of a stream begins when this line holds its keyword after a
// dictionary: at the end of the line, or followed by a line feed. -1 when it
// holds none.
static int64_t stream_data_start(std::string_view text, int64_t pos, std::string_view line) {
    constexpr std::string_view keyword = "stream";
    size_t at = line.rfind(keyword);
    if (at == std::string_view::npos) return -1;
    if (!follows_dictionary(text, pos + static_cast<int64_t>(at))) return -1;
    std::string_view after = line.substr(at + keyword.size());
    int64_t after_pos = pos + static_cast<int64_t>(at + keyword.size());
    if (!after.empty() && after[0] == '\n') return after_pos + 1;
    if (!trim_white(after).empty()) return -1;
    int64_t next = next_line(text, pos);
    if (next < static_cast<int64_t>(text.size()) && text[static_cast<size_t>(next)] == '\n') ++next;
    return next;
}

// Reads the dictionary entries from `pos` up to the ">>" that closes the
// dictionary they stand in, giving each key and its value's first token to
// `take`. Returns the position after that ">>", or after the last value read.
// An object's header ends a dictionary that has lost its ">>": its number is
// no value, and patched as one it would rename the object.
template <typename take_entry>
static int64_t read_entries(std::string_view text, int64_t pos, take_entry take) {
    for (;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) return key.end;
        if (key.kind != token_kind::name) return pos;
        pdf_value value = read_value(text, key.end);
        if (value.end < 0 || starts_object_header(text, value.first)) return pos;
        take(token_text(text, key), value.first, value.end);
        pos = value.end;
    }
}

// The trailer's dictionary after the keyword at `pos`: its /Prev, and the
// keys that make the file one this tool cannot rewrite.
static int64_t read_trailer(std::string_view text, int64_t pos, xref_section* section,
                            document_map* map) {
    section->has_trailer = true;
    pdf_token open = next_token(text, pos);
    if (open.kind != token_kind::dict_open) return next_line(text, pos);
    return read_entries(
        text, open.end, [&](std::string_view key, const pdf_token& value, int64_t value_end) {
            if (key == "/Prev" && value.kind == token_kind::integer && value.end == value_end)
                section->prev = site_of(text, value);
            if (key == "/Encrypt" && map->encrypt_pos < 0) map->encrypt_pos = value.start;
            if (key == "/XRefStm" && map->xref_stream_pos < 0) map->xref_stream_pos = value.start;
        });
}

// Where the first subsection header of the xref line at `pos` is looked
// for: the next line, unless the keyword ends in a line feed, as post-processed
// files write it ("xref\n0 1969\r\n"), which runs on to the header in the same
// carriage-return line.
static int64_t first_subsection_line(std::string_view text, int64_t pos) {
    int64_t end = line_end(text, pos);
    pdf_token keyword = next_token(text, pos);
    std::string_view rest =
        text.substr(static_cast<size_t>(keyword.end), static_cast<size_t>(end - keyword.end));
    return rest.find('\n') != std::string_view::npos ? keyword.end : next_line(text, pos);
}

// Reads the subsections after an xref line. Returns where the line walk goes
// on: the trailer keyword's line, or the line that did not read.
static int64_t read_xref_section(std::string_view text, int64_t pos, document_map* map) {
    xref_section& section = map->xref_sections.emplace_back();
    section.keyword_pos = pos;
    section.entries_start = first_subsection_line(text, pos);
    pos = section.entries_start;
    for (;;) {
        pdf_token first = next_token(text, pos);
        if (first.kind == token_kind::end || token_is(text, first, "trailer")) return first.start;
        xref_subsection& sub = section.subsections.emplace_back();
        sub.header_pos = first.start;
        pdf_token count = next_token(text, first.end);
        if (first.kind != token_kind::integer || count.kind != token_kind::integer ||
            count.value < 0 || line_end(text, first.start) < count.end)
            return first.start;  // reported when the entries are relocated
        sub.loaded = true;
        sub.first_object = first.value;
        pos = read_xref_entries(text, count.end, count.value, map, &sub);
    }
}

// The /L, /T and /E of the linearization dictionary, whose /Linearized key
// starts at `pos`.
static void read_linearization(std::string_view text, int64_t pos, document_map* map) {
    map->linearized = true;
    read_entries(text, pos, [&](std::string_view key, const pdf_token& value, int64_t value_end) {
        if (value.kind != token_kind::integer || value.end != value_end) return;
        if (key == "/L") map->linearized_length = site_of(text, value);
        if (key == "/T") map->main_xref_offset = site_of(text, value);
        if (key == "/E") map->first_page_end = site_of(text, value);
    });
}

constexpr std::string_view outlines_key = "/Outlines";
constexpr std::string_view linearized_key = "/Linearized";

// Takes /Outlines N G R from a line that begins with the key, as the
// catalog writes it one key per line; /Outlines elsewhere in a line is not
// taken, so a file laid out otherwise has no outline for this tool.
static void read_outlines_key(std::string_view text, int64_t pos, document_map* map) {
    int64_t number = 0;
    int64_t generation = 0;
    int64_t after = pos + static_cast<int64_t>(outlines_key.size());
    if (after < static_cast<int64_t>(text.size()) &&
        !is_pdf_white(text[static_cast<size_t>(after)]))
        return;  // /OutlinesX is another key
    if (read_reference(text, after, &number, &generation) < 0) return;
    map->outlines_seen = true;
    map->outlines_object = number;
    map->outlines_generation = generation;
}

namespace {
struct walk_state {
    std::string_view text;
    document_map* map = nullptr;
    inplace_outline* outline = nullptr;
    message_log* log = nullptr;
    run_status status = run_status::ok;
};
}  // namespace

static bool names_outline_root(const document_map& map, const object_header& header) {
    return map.outlines_seen && header.number == map.outlines_object &&
           header.generation == map.outlines_generation;
}

// The line walk goes on after a header line; the outline region is read
// whole when the header is its root's, met after the line that names it.
static int64_t take_header(walk_state* state, const object_header& header, int64_t pos) {
    if (!names_outline_root(*state->map, header) || !state->outline->records.empty()) {
        state->map->headers.push_back(header);
        return -1;
    }
    state->status =
        scan_outline_region(state->text, header.pos, state->outline, state->map, state->log);
    return state->status == run_status::ok ? state->map->outline_end : pos;
}

static int64_t take_startxref(walk_state* state, int64_t pos) {
    pdf_token keyword = next_token(state->text, pos);
    pdf_token number = next_token(state->text, keyword.end);
    if (number.kind != token_kind::integer || starts_object_header(state->text, number))
        return next_line(state->text, pos);
    state->map->startxref_records.push_back(site_of(state->text, number));
    // The rest of the number's line is passed over: were it read from the
    // number's end, a patched (shorter) number would move where it starts.
    return next_line(state->text, number.start);
}

static int64_t take_trailer(walk_state* state, int64_t pos) {
    auto& sections = state->map->xref_sections;
    if (sections.empty() || sections.back().has_trailer) sections.emplace_back();
    pdf_token keyword = next_token(state->text, pos);
    return read_trailer(state->text, keyword.end, &sections.back(), state->map);
}

// Tests the line at `pos` against the rules; returns where the walk goes on.
static int64_t classify_line(walk_state* state, int64_t pos) {
    std::string_view text = state->text;
    document_map* map = state->map;
    std::string_view line = line_at(text, pos);
    object_header header;
    int64_t after_header = 0;
    if (read_object_header(text, pos, &header, &after_header)) {
        int64_t next = take_header(state, header, pos);
        if (next >= 0) return next;
    } else if (first_word_is(line, "xref")) {
        return read_xref_section(text, pos, map);
    } else if (first_word_is(line, "trailer")) {
        return take_trailer(state, pos);
    } else if (first_word_is(line, "startxref")) {
        return take_startxref(state, pos);
    }
    if (line.starts_with(outlines_key)) read_outlines_key(text, pos, map);
    size_t linearized = line.find(linearized_key);
    if (!map->linearized && linearized != std::string_view::npos)
        read_linearization(text, pos + static_cast<int64_t>(linearized), map);
    if ((contains(line, "/Type /XRef") || contains(line, "/Type/XRef")) && map->xref_stream_pos < 0)
        map->xref_stream_pos = pos;
    int64_t data = stream_data_start(text, pos, line);
    if (data >= 0) return stream_end(text, data);
    return next_line(text, pos);
}

template <typename keep_item>
static void drop_inside(std::vector<keep_item>* items, int64_t start, int64_t end,
                        int64_t keep_item::*pos) {
    std::erase_if(*items,
                  [&](const keep_item& item) { return item.*pos >= start && item.*pos < end; });
}

// A catalog stored after the outline names its root only once the walk has
// passed the root's header: the region is then read from the recorded header,
// and what the walk took from inside it is dropped.
static run_status scan_late_root(walk_state* state) {
    document_map* map = state->map;
    const outline_model& model = state->outline->model;
    if (!map->outlines_seen) return run_status::ok;
    if (!model.items.empty() && item_number(model, model.items[0]) == map->outlines_object &&
        item_generation(model, model.items[0]) == map->outlines_generation)
        return run_status::ok;
    const object_header* root = nullptr;
    for (const object_header& header : map->headers)
        if (names_outline_root(*map, header)) root = root ? root : &header;
    if (!root) return run_status::ok;
    clear_outline(state->outline);
    run_status status =
        scan_outline_region(state->text, root->pos, state->outline, map, state->log);
    if (status != run_status::ok) return status;
    int64_t start = map->outline_start;
    int64_t end = map->outline_end;
    for (const xref_section& section : map->xref_sections) {
        if (section.keyword_pos >= start && section.keyword_pos < end) {
            log_refusal(state->log,
                        printf_text("the outline region from offset %" PRId64
                                    " holds a cross-reference section at offset %" PRId64,
                                    start, section.keyword_pos));
            return run_status::refused;
        }
    }
    drop_inside(&map->headers, start, end, &object_header::pos);
    drop_inside(&map->startxref_records, start, end, &number_site::pos);
    return run_status::ok;
}

run_status scan_document(std::string_view text, document_map* map, inplace_outline* outline,
                         message_log* log) {
    walk_state state{text, map, outline, log};
    int64_t size = static_cast<int64_t>(text.size());
    int64_t pos = 0;
    while (pos < size && state.status == run_status::ok) {
        if (is_line_end(text[static_cast<size_t>(pos)])) {
            ++pos;
            continue;
        }
        int64_t next = classify_line(&state, pos);
        pos = next > pos ? next : next_line(text, pos);
    }
    if (state.status != run_status::ok) return state.status;
    return scan_late_root(&state);
}
