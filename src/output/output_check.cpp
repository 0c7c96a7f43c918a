#include "output/output_check.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <vector>

#include "reading/input_image.h"
#include "reading/pdf_lexer.h"

namespace {
// The output as the plan lays it out, read without building it whole: the
// file may be far larger than any one section.
// The section's bytes made last, [start, start + bytes.size()) of the output.
struct section_cache {
    int64_t start = -1;
    std::string bytes;
    size_t record = 0;  // the record a header was found in last
};

struct output_view {
    const output_plan* plan = nullptr;
    std::string_view image;
    std::vector<int64_t> starts;  // each piece's offset in the output
    int64_t size = 0;
    section_cache* cache = nullptr;
};

// A window of the output and the offset of its first byte.
struct window {
    std::string_view text;
    int64_t base = 0;
    std::string copy;  // holds the bytes when they span pieces
};
}  // namespace

static output_view view_of(const output_plan& plan, std::string_view image, section_cache* cache) {
    output_view view{&plan, image, {}, 0, cache};
    view.starts.reserve(plan.pieces.size());
    for (const output_piece& piece : plan.pieces) {
        view.starts.push_back(view.size);
        view.size += piece.length;
    }
    return view;
}

// The output's bytes [start, end) inside the section piece that begins at
// `base`. The cross-reference entries are mostly read in the order of their
// objects in the section, so a miss just past the bytes made last makes the
// next stretch; any other makes only the window, so that reading in any
// order costs no more than reading each window once.
static std::string_view section_window(const output_view& view, int64_t base,
                                       const output_piece& piece, int64_t start, int64_t end) {
    constexpr int64_t stretch = 1 << 14;
    section_cache& cache = *view.cache;
    int64_t cached_end = cache.start + static_cast<int64_t>(cache.bytes.size());
    if (cache.start < 0 || start < cache.start || end > cached_end) {
        bool onward = cache.start >= 0 && start >= cache.start && start <= cached_end + stretch;
        int64_t to = onward ? std::max(end, std::min(base + piece.length, start + stretch)) : end;
        cache.bytes.clear();
        cache.start = start;
        piece_bytes(*view.plan, piece, view.image, start - base, to - base, &cache.bytes);
    }
    return std::string_view(cache.bytes)
        .substr(static_cast<size_t>(start - cache.start), static_cast<size_t>(end - start));
}

// The index of the piece that holds the output's byte `pos`.
static size_t piece_at(const output_view& view, int64_t pos) {
    return static_cast<size_t>(std::upper_bound(view.starts.begin(), view.starts.end(), pos) -
                               view.starts.begin() - 1);
}

// The output's bytes [start, start + length), clipped to its end: a view of
// one piece where they lie in one unpatched, else a copy.
static void read_window(const output_view& view, int64_t start, int64_t length, window* w) {
    start = std::clamp<int64_t>(start, 0, view.size);
    int64_t end = std::min(view.size, start + std::max<int64_t>(length, 0));
    w->base = start;
    w->copy.clear();
    w->text = {};
    if (start == end) return;
    size_t i = piece_at(view, start);
    const auto& pieces = view.plan->pieces;
    int64_t skip = start - view.starts[i];
    if (end <= view.starts[i] + pieces[i].length) {
        if (pieces[i].section) {
            w->text = section_window(view, view.starts[i], pieces[i], start, end);
            return;
        }
        if (next_patched_byte(*view.plan, pieces[i], view.image, skip, skip + end - start) ==
            skip + end - start) {
            w->text = piece_text(pieces[i], view.image)
                          .substr(static_cast<size_t>(skip), static_cast<size_t>(end - start));
            return;
        }
    }
    w->copy.reserve(static_cast<size_t>(end - start));
    for (; i < pieces.size() && view.starts[i] < end; ++i) {
        int64_t from = std::max(start, view.starts[i]) - view.starts[i];
        int64_t to = std::min(end - view.starts[i], pieces[i].length);
        piece_bytes(*view.plan, pieces[i], view.image, from, to, &w->copy);
    }
    w->text = w->copy;
}

static run_status fail(message_log* log, const char* what, int64_t offset) {
    log_refusal(log, printf_text("the output would not read back: %s (offset %" PRId64
                                 "); nothing was written",
                                 what, offset));
    return run_status::refused;
}

// Where a byte of the input outside the outline region stands in the output.
static int64_t moved(const document_map& map, int64_t delta, int64_t pos) {
    return pos >= map.outline_end ? pos + delta : pos;
}

// True when the output at `pos` holds the header of `number`. A rewritten
// object's header is made from its item's number, which answers at once.
static bool output_object_at(const output_view& view, int64_t pos, int64_t number, window* w) {
    if (pos >= 0 && pos < view.size) {
        size_t i = piece_at(view, pos);
        int64_t written = 0;
        if (view.plan->pieces[i].section &&
            rewritten_object_at(view.plan->section, pos - view.starts[i], &view.cache->record,
                                &written))
            return written == number;
    }
    read_window(view, pos, 128, w);
    return !w->text.empty() && object_at(w->text, 0, number);
}

// The output's section is read a window at a time, never past `clip`.
constexpr int64_t table_window = 1 << 16;

// Points `out` at `size` bytes of the output from `at`, fewer at `clip`.
static void load_table(const output_view& view, int64_t at, int64_t size, int64_t clip, window* w,
                       xref_cursor* out) {
    read_window(view, at, std::min(size, clip - at), w);
    out->text = w->text;
    out->pos = 0;
    out->cut = at + std::ssize(w->text) < clip;
}

// The output cursor's next step, the window moved on, or grown, until the
// step ends inside it.
static xref_step step_table(const output_view& view, int64_t clip, window* w, xref_cursor* out,
                            xref_entry* entry) {
    for (;;) {
        xref_step step = next_xref_step(out, entry);
        if (step != xref_step::more) return step;
        int64_t size = out->pos == 0 ? 2 * std::ssize(out->text) : table_window;
        load_table(view, w->base + out->pos, size, clip, w, out);
    }
}

// Positions `out` on the output's section at `offset`, read as the input's
// `link` is (the same length, and a little more), false when it holds none.
// Sets `start` to where the reading starts.
static bool open_table(const output_view& view, const chain_link& link, int64_t offset,
                       int64_t* start, int64_t* clip, window* w, xref_cursor* out) {
    *start = std::clamp<int64_t>(offset, 0, view.size);
    *clip = std::min(view.size, *start + std::max<int64_t>(link.end - link.offset + 64, 0));
    load_table(view, *start, table_window, *clip, w, out);
    while (out->cut && next_token(out->text, 0).end >= std::ssize(out->text))
        load_table(view, *start, 2 * std::ssize(out->text), *clip, w, out);
    int64_t keyword = 0;
    return open_xref_section(out->text, 0, out, &keyword);
}

// Steps through one input section and its output counterpart together,
// the output's a window at a time. Sets `out_prev` to the output trailer's
// /Prev (value -1 when none).
static run_status check_section(const output_view& view, std::string_view image,
                                const document_map& map, const chain_link& link, int64_t out_offset,
                                int64_t* out_prev, message_log* log) {
    window table;
    xref_cursor in;
    xref_cursor out;
    int64_t keyword = 0;
    int64_t start = 0;
    int64_t clip = 0;
    if (!open_xref_section(image, link.offset, &in, &keyword) ||
        !open_table(view, link, out_offset, &start, &clip, &table, &out))
        return fail(log, "startxref or /Prev names no cross-reference section", out_offset);
    window object;
    // The outline's objects, read here and there: what they mapped of the
    // region is given back as the check moves on.
    scattered_release object_pages;
    for (;;) {
        xref_entry a;
        xref_entry b;
        xref_step step = next_plain_entry(&in, &a) ? xref_step::entry : next_xref_step(&in, &a);
        xref_step out_step = next_plain_entry(&out, &b) ? xref_step::entry
                                                        : step_table(view, clip, &table, &out, &b);
        if (out_step != step || step == xref_step::broken)
            return fail(log, "a cross-reference section changed its shape", out_offset);
        if (step == xref_step::trailer) break;
        if (step != xref_step::entry) continue;
        int64_t at = out_offset + table.base - start + b.offset.pos;
        if (a.in_use != b.in_use || a.object_number != b.object_number)
            return fail(log, "a cross-reference entry changed", at);
        if (a.in_use && !output_object_at(view, b.offset.value, b.object_number, &object) &&
            object_at(image, a.offset.value, a.object_number))
            return fail(log, "a cross-reference entry misses its object", at);
        // An object the output holds where the input did stands on the same pages.
        if (a.in_use && a.offset.value >= map.outline_start && a.offset.value < map.outline_end)
            release_on_move(image, a.offset.value, &object_pages);
    }
    load_table(view, table.base + out.pos, clip, clip, &table, &out);
    number_site in_prev;
    number_site prev;
    int64_t end = 0;
    if (!read_chain_trailer(&in, &in_prev, &end) || !read_chain_trailer(&out, &prev, &end) ||
        (in_prev.pos < 0) != (prev.pos < 0))
        return fail(log, "a trailer changed", out_offset);
    *out_prev = prev.pos < 0 ? -1 : prev.value;
    return run_status::ok;
}

// The offset the output's last startxref names; -1 when it is not where the
// input's last one was moved to.
static int64_t output_startxref(const output_view& view, const document_map& map,
                                const xref_chain& chain, int64_t delta) {
    window tail;
    int64_t at = moved(map, delta, chain.startxref_keyword);
    read_window(view, at, view.size - at, &tail);
    if (last_startxref(tail.text) != 0) return -1;
    return startxref_number(tail.text, 0).value;
}

// A revision's startxref that names a cross-reference section in the input
// must name the same section, moved, in the output: a reader that cuts the
// file at the revision's %%EOF starts there.
static run_status check_revision_startxref(const output_view& view, std::string_view image,
                                           const document_map& map, int64_t keyword, int64_t delta,
                                           message_log* log) {
    pdf_token number = startxref_number(image, keyword);
    xref_cursor probe;
    int64_t section = 0;
    if (!open_xref_section(image, number.value, &probe, &section)) return run_status::ok;
    int64_t at = moved(map, delta, keyword);
    window w;
    read_window(view, at, number.end - keyword + 32, &w);
    pdf_token out_number = startxref_number(w.text, 0);
    if (!w.text.starts_with(startxref_word) || out_number.kind != token_kind::integer)
        return fail(log, "a revision's startxref moved", at);
    window named;
    read_window(view, out_number.value, section - number.value + 16, &named);
    int64_t out_section = 0;
    if (named.text.empty() || !open_xref_section(named.text, 0, &probe, &out_section) ||
        named.base + out_section != moved(map, delta, section))
        return fail(log, "a revision's startxref names another cross-reference section", at);
    return run_status::ok;
}

// The /L of the linearization dictionary, which a reader looks for in the
// file's first object only; -1 when that object has none, or when its
// dictionary does not read as keys and values to its end.
static int64_t linearized_length(std::string_view text) {
    pdf_token number = next_token(text, 0);
    pdf_token generation = next_token(text, number.end);
    pdf_token obj = next_token(text, generation.end);
    pdf_token open = next_token(text, obj.end);
    if (number.kind != token_kind::integer || generation.kind != token_kind::integer ||
        !token_is(text, obj, "obj") || open.kind != token_kind::dict_open)
        return -1;
    bool linearized = false;
    int64_t length = -1;
    for (int64_t pos = open.end;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) break;
        int64_t end = key.kind == token_kind::name ? skip_value(text, key.end) : -1;
        if (end < 0) return -1;
        pdf_token value = next_token(text, key.end);
        if (token_is(text, key, "/Linearized")) linearized = true;
        if (token_is(text, key, "/L") && value.kind == token_kind::integer && value.end == end)
            length = value.value;
        pos = end;
    }
    return linearized ? length : -1;
}

static run_status check_linearized(const output_view& view, std::string_view image,
                                   message_log* log) {
    const int64_t head = 4096;
    int64_t in_length = linearized_length(image.substr(0, static_cast<size_t>(head)));
    if (in_length < 0) return run_status::ok;
    window start;
    read_window(view, 0, head, &start);
    int64_t out_length = linearized_length(start.text);
    if (out_length - view.size != in_length - static_cast<int64_t>(image.size()))
        return fail(log, "the linearized /L no longer matches the file's length", 0);
    return run_status::ok;
}

run_status check_output(std::string_view image, const document_map& map, const xref_chain& chain,
                        const output_plan& plan, message_log* log) {
    section_cache cache;
    output_view view = view_of(plan, image, &cache);
    int64_t delta = view.size - static_cast<int64_t>(image.size());
    if (chain.startxref_keyword < 0) return check_linearized(view, image, log);
    int64_t offset = output_startxref(view, map, chain, delta);
    if (offset < 0)
        return fail(log, "the last startxref moved", moved(map, delta, chain.startxref_keyword));
    int64_t prev = -1;
    for (const chain_link& link : chain.links) {
        if (link.source == link_source::prev) offset = prev;
        if (link.source == link_source::position) offset = moved(map, delta, link.offset);
        run_status status = check_section(view, image, map, link, offset, &prev, log);
        if (status == run_status::ok && link.startxref >= 0)
            status = check_revision_startxref(view, image, map, link.startxref, delta, log);
        if (status != run_status::ok) return status;
    }
    return check_linearized(view, image, log);
}
