#include "reading/xref_chain.h"

#include <algorithm>
#include <cinttypes>
#include <unordered_map>
#include <unordered_set>

#include "reading/pdf_lexer.h"
#include "reading/pdf_limits.h"
#include "reading/xref_entries.h"

bool open_xref_section(std::string_view text, int64_t offset, xref_cursor* cursor,
                       int64_t* keyword) {
    if (offset < 0 || offset >= static_cast<int64_t>(text.size())) return false;
    pdf_token word = next_token(text, offset);
    if (!token_is(text, word, "xref")) return false;
    cursor->text = text;
    cursor->pos = word.end;
    cursor->left = 0;
    *keyword = word.start;
    return true;
}

// The end of the `count`th token from `pos`.
static int64_t tokens_end(std::string_view text, int64_t pos, int count) {
    for (int i = 0; i < count; ++i) pos = next_token(text, pos).end;
    return pos;
}

static xref_step read_entry(xref_cursor* c, xref_entry* entry) {
    int64_t after = 0;
    bool read = read_xref_entry(c->text, c->pos, entry, &after);
    if (c->cut && (read ? after : tokens_end(c->text, c->pos, 3)) >= std::ssize(c->text))
        return xref_step::more;
    if (!read) return xref_step::broken;
    entry->object_number = c->object++;
    --c->left;
    c->pos = after;
    return xref_step::entry;
}

bool next_plain_entry(xref_cursor* c, xref_entry* entry) {
    int64_t after = 0;
    if (c->left <= 0 || !read_plain_xref_entry(c->text, c->pos, entry, &after) ||
        (c->cut && after >= std::ssize(c->text)))
        return false;
    entry->object_number = c->object++;
    --c->left;
    c->pos = after;
    return true;
}

xref_step next_xref_step(xref_cursor* c, xref_entry* entry) {
    if (c->left > 0) return read_entry(c, entry);
    int64_t size = std::ssize(c->text);
    pdf_token first = next_token(c->text, c->pos);
    if (c->cut && first.end >= size) return xref_step::more;
    if (token_is(c->text, first, "trailer")) {
        c->pos = first.end;
        return xref_step::trailer;
    }
    pdf_token count = next_token(c->text, first.end);
    if (c->cut && count.end >= size) return xref_step::more;
    if (first.kind != token_kind::integer || count.kind != token_kind::integer || first.value < 0 ||
        count.value < 0 || first.value > INT64_MAX - count.value)
        return xref_step::broken;
    c->object = first.value;
    c->left = count.value;
    c->pos = count.end;
    entry->offset.pos = first.start;
    entry->object_number = first.value;
    return xref_step::subsection;
}

bool read_chain_trailer(xref_cursor* c, number_site* prev, int64_t* end) {
    pdf_token open = next_token(c->text, c->pos);
    if (open.kind != token_kind::dict_open) return false;
    int64_t pos = open.end;
    for (;;) {
        pdf_token key = next_token(c->text, pos);
        if (key.kind == token_kind::dict_close) {
            *end = key.end;
            return true;
        }
        int64_t value_end = key.kind == token_kind::name ? skip_value(c->text, key.end) : -1;
        if (value_end < 0) return false;
        pdf_token value = next_token(c->text, key.end);
        if (token_is(c->text, key, "/Prev") && value.kind == token_kind::integer &&
            value.end == value_end)
            *prev = site_of(c->text, value);
        pos = value_end;
    }
}

// Readers take the number from just after the keyword; a window keeps a
// run of such keywords, each followed by a long comment, from costing more
// than one pass.
static bool integer_follows(std::string_view text, size_t keyword_end) {
    std::string_view window = text.substr(
        0, std::min(text.size(), keyword_end + static_cast<size_t>(startxref_number_reach)));
    return next_token(window, static_cast<int64_t>(keyword_end)).kind == token_kind::integer;
}

int64_t last_startxref(std::string_view text) {
    size_t at = text.size();
    while (at >= startxref_word.size()) {
        size_t found = text.rfind(startxref_word, at - startxref_word.size());
        if (found == std::string_view::npos) return -1;
        if (integer_follows(text, found + startxref_word.size()))
            return static_cast<int64_t>(found);
        if (found == 0) return -1;
        at = found + startxref_word.size() - 1;
    }
    return -1;
}

pdf_token startxref_number(std::string_view text, int64_t keyword) {
    return next_token(text, keyword + std::ssize(startxref_word));
}

int64_t last_startxref_value(std::string_view text) {
    int64_t keyword = last_startxref(text);
    if (keyword < 0) return -1;
    pdf_token value = startxref_number(text, keyword);
    return value.kind == token_kind::integer ? value.value : -1;
}

int64_t revision_startxref(std::string_view text, int64_t end) {
    size_t from = static_cast<size_t>(std::clamp<int64_t>(end, 0, std::ssize(text)));
    size_t at = from;
    while (at < text.size() && is_pdf_white(text[at])) ++at;
    size_t line_end = text.find_first_of("\r\n", at);
    size_t found = text.substr(0, line_end).find(startxref_word, from);
    if (found == std::string_view::npos || !integer_follows(text, found + startxref_word.size()))
        return -1;
    return static_cast<int64_t>(found);
}

bool object_at(std::string_view text, int64_t pos, int64_t number) {
    if (pos < 0 || pos >= static_cast<int64_t>(text.size())) return false;
    std::string_view window = text.substr(0, std::min(text.size(), static_cast<size_t>(pos) + 128));
    pdf_token object = next_token(window, pos);
    pdf_token generation = next_token(window, object.end);
    pdf_token obj = next_token(window, generation.end);
    return object.kind == token_kind::integer && object.value == number &&
           generation.kind == token_kind::integer && token_is(window, obj, "obj");
}

namespace {
struct chain_walk {
    std::string_view image;
    document_map* map = nullptr;
    xref_chain* chain = nullptr;
    message_log* log = nullptr;
    std::unordered_map<int64_t, size_t> known;  // keywords of the sections read, to their index
    std::unordered_set<int64_t> prevs;          // the /Prev values it read, by position
    std::unordered_set<int64_t> visited;        // keywords reached
    std::unordered_set<int64_t> startxrefs;     // the startxref values in the map, by position
};
}  // namespace

static bool in_region(const document_map& map, int64_t pos) {
    return map.outline_start >= 0 && pos >= map.outline_start && pos < map.outline_end;
}

static run_status cannot_read(chain_walk* w, int64_t offset) {
    log_refusal(w->log, printf_text("the cross-reference section at offset %" PRId64
                                    " that the file names cannot be read",
                                    offset));
    return run_status::refused;
}

// A reader reads the entries of a subsection that the map holds whole as
// they were read, so they are passed over: `c` has just read the header at
// `header`, and `next` is the first of `known`'s subsections not passed.
static void pass_known_entries(const xref_section& known, int64_t header, size_t* next,
                               xref_cursor* c) {
    const std::vector<xref_subsection>& subs = known.subsections;
    while (*next < subs.size() && subs[*next].header_pos < header) ++*next;
    if (*next == subs.size()) return;
    const xref_subsection& sub = subs[*next];
    if (sub.header_pos != header || !sub.loaded || sub.first_object != c->object ||
        sub.count != c->left || sub.count == 0)
        return;
    c->pos = sub.entries_end;
    c->object += sub.count;
    c->left = 0;
}

// Reads the section that `offset` names into `fresh`, recording its entries
// in `map`, unless the map holds it already as `known`; sets the link's
// keyword and end and the trailer's /Prev.
static bool read_section(std::string_view text, int64_t offset, document_map* map,
                         const xref_section* known, chain_link* link, xref_section* fresh) {
    xref_cursor cursor;
    if (!open_xref_section(text, offset, &cursor, &link->keyword)) return false;
    fresh->keyword_pos = link->keyword;
    fresh->entries_start = cursor.pos;
    size_t next = 0;
    for (;;) {
        xref_entry entry;
        xref_step step = next_xref_step(&cursor, &entry);
        if (step == xref_step::broken) return false;
        if (step == xref_step::trailer) break;
        if (known) {
            if (step == xref_step::subsection)
                pass_known_entries(*known, entry.offset.pos, &next, &cursor);
            continue;
        }
        if (step == xref_step::subsection) {
            xref_subsection& sub = fresh->subsections.emplace_back();
            sub.header_pos = entry.offset.pos;
            sub.loaded = true;
            sub.first_object = entry.object_number;
        } else {
            add_xref_entry(map, &fresh->subsections.back(), entry.offset.pos, cursor.pos);
        }
    }
    fresh->has_trailer = true;
    return read_chain_trailer(&cursor, &fresh->prev, &link->end);
}

// Takes into the map the value of the startxref at `keyword`, unless it
// holds it already; refused when the value lies inside the outline region.
static run_status take_startxref_value(chain_walk* w, int64_t keyword, const char* which) {
    pdf_token number = startxref_number(w->image, keyword);
    if (in_region(*w->map, number.start)) {
        log_refusal(w->log, printf_text("the %s startxref, at offset %" PRId64
                                        ", lies inside the outline region",
                                        which, keyword));
        return run_status::refused;
    }
    if (w->startxrefs.insert(number.start).second)
        w->map->startxref_records.push_back(site_of(w->image, number));
    return run_status::ok;
}

// Reaches the section `offset` names; a section the line pass missed joins
// the map, so that it is relocated, and so does the startxref that ends its
// revision. Sets `prev` to its trailer's /Prev.
static run_status reach_section(chain_walk* w, link_source source, int64_t offset,
                                number_site* prev) {
    chain_link link;
    link.source = source;
    link.offset = offset;
    xref_cursor probe;
    if (!open_xref_section(w->image, offset, &probe, &link.keyword)) return cannot_read(w, offset);
    auto known = w->known.find(link.keyword);
    bool keep = known == w->known.end();
    xref_section fresh;
    const xref_section* held = keep ? nullptr : &w->map->xref_sections[known->second];
    if (!read_section(w->image, offset, w->map, held, &link, &fresh)) return cannot_read(w, offset);
    const document_map& map = *w->map;
    if (map.outline_start >= 0 && link.keyword < map.outline_end && link.end > map.outline_start) {
        log_refusal(w->log, printf_text("the cross-reference section at offset %" PRId64
                                        " overlaps the outline region",
                                        link.keyword));
        return run_status::refused;
    }
    link.startxref = revision_startxref(w->image, link.end);
    if (link.startxref >= 0) {
        run_status status = take_startxref_value(w, link.startxref, "revision's");
        if (status != run_status::ok) return status;
    }
    *prev = fresh.prev;
    w->visited.insert(link.keyword);
    w->chain->links.push_back(link);
    if (keep) {
        w->known[link.keyword] = w->map->xref_sections.size();
        w->map->xref_sections.push_back(std::move(fresh));
    } else if (prev->pos >= 0 && w->prevs.insert(prev->pos).second) {
        // A section the line pass read, whose trailer it did not.
        xref_section trailer;
        trailer.has_trailer = true;
        trailer.prev = *prev;
        w->map->xref_sections.push_back(std::move(trailer));
    }
    return run_status::ok;
}

// Follows /Prev values from the section at `offset`. A loop in the chain
// from startxref is refused; the first-page chain stops where it meets a
// section already reached.
static run_status follow_from(chain_walk* w, link_source source, int64_t offset) {
    bool loop_is_error = source != link_source::position;
    for (;;) {
        xref_cursor probe;
        int64_t keyword = 0;
        if (open_xref_section(w->image, offset, &probe, &keyword) && w->visited.count(keyword)) {
            if (!loop_is_error) return run_status::ok;
            log_refusal(w->log, printf_text("the cross-reference sections loop at offset %" PRId64,
                                            offset));
            return run_status::refused;
        }
        number_site prev;
        run_status status = reach_section(w, source, offset, &prev);
        if (status != run_status::ok || prev.pos < 0) return status;
        offset = prev.value;
        source = link_source::prev;
    }
}

// The first-page section of a linearized file: the xref keyword right after
// the linearization dictionary's object. -1 when there is none.
static int64_t first_page_section(std::string_view image, const document_map& map) {
    if (!map.linearized) return -1;
    int64_t from = -1;
    for (const number_site* site :
         {&map.linearized_length, &map.main_xref_offset, &map.first_page_end})
        if (site->pos >= 0 && (from < 0 || site->pos < from)) from = site->pos;
    if (from < 0) return -1;
    const std::string_view endobj_word = "endobj";
    size_t endobj = image.find(endobj_word, static_cast<size_t>(from));
    if (endobj == std::string_view::npos) return -1;
    pdf_token word = next_token(image, static_cast<int64_t>(endobj + endobj_word.size()));
    return token_is(image, word, "xref") ? word.start : -1;
}

// The number after the last startxref is patched like any other startxref
// value, wherever the keyword stands. A file without one has no chain: a
// reader rebuilds its cross-references, from the output as from the input.
static run_status take_last_startxref(chain_walk* w, int64_t* offset) {
    int64_t keyword = last_startxref(w->image);
    if (keyword < 0) return run_status::ok;
    run_status status = take_startxref_value(w, keyword, "last");
    if (status != run_status::ok) return status;
    w->chain->startxref_keyword = keyword;
    *offset = startxref_number(w->image, keyword).value;
    return run_status::ok;
}

run_status follow_xref_chain(std::string_view image, document_map* map, xref_chain* chain,
                             message_log* log) {
    chain_walk w{image, map, chain, log, {}, {}, {}, {}};
    for (const number_site& site : map->startxref_records) w.startxrefs.insert(site.pos);
    for (size_t i = 0; i < map->xref_sections.size(); ++i) {
        const xref_section& section = map->xref_sections[i];
        if (section.keyword_pos >= 0) w.known[next_token(image, section.keyword_pos).start] = i;
        if (section.prev.pos >= 0) w.prevs.insert(section.prev.pos);
    }
    int64_t offset = 0;
    run_status status = take_last_startxref(&w, &offset);
    if (status == run_status::ok && chain->startxref_keyword >= 0)
        status = follow_from(&w, link_source::startxref, offset);
    int64_t first_page = first_page_section(image, *map);
    if (status == run_status::ok && first_page >= 0)
        status = follow_from(&w, link_source::position, first_page);
    return status;
}
