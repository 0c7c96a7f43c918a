// libFuzzer target over the whole job in memory. The first three bytes pick
// the settings; the rest is the file. Beyond the sanitizers it checks that a
// written output loses nothing: the outline read back is the same tree with
// every title numbered as the settings say; the cross-references, read as a
// reader reads them (from the last startxref back through every /Prev, by
// offset, apart from the tool's own reading), find every object in the
// output that they found in the input; a linearized /L keeps its distance
// from the file's end; and the bytes outside the outline region differ from
// the input's only inside the numbers that were patched. The tool's own
// check of its output must agree: it refuses what the oracle finds misleading
// and nothing else. The outline region read ahead on threads must read as
// the region read alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "front/in_place_job.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_string.h"
#include "reading/xref_entries.h"
#include "region_reads.h"

static void fail(const char* what) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

// The decoded title a numbered record must have in the output.
static std::string expected_title(const std::string& old, const std::string& number) {
    std::string prefix = number + " ";
    // A UTF-8 title (PDF 2.0) keeps its mark first.
    if (old.starts_with("\xEF\xBB\xBF")) return old.substr(0, 3) + prefix + old.substr(3);
    if (!is_utf16(old)) return prefix + old;
    std::string units;
    for (char c : prefix)
        units += is_utf16le(old) ? std::string(1, c) + '\0' : '\0' + std::string(1, c);
    return old.substr(0, 2) + units + old.substr(2);
}

static void report_tree_change(size_t i, const in_place_job& before, const in_place_job& after) {
    item_values a = values_of(before.outline.model, before.outline.model.items[i]);
    item_values b = values_of(after.outline.model, after.outline.model.items[i]);
    outline_record ra = record_at(before.outline, i);
    outline_record rb = record_at(after.outline, i);
    std::fprintf(stderr, "record %zu: %lld/%lld first %lld/%lld next %lld/%lld count %lld/%lld\n",
                 i, static_cast<long long>(a.object_number),
                 static_cast<long long>(b.object_number), static_cast<long long>(ra.first.number),
                 static_cast<long long>(rb.first.number), static_cast<long long>(ra.next.number),
                 static_cast<long long>(rb.next.number), static_cast<long long>(a.count),
                 static_cast<long long>(b.count));
}

static void check_titles(std::string_view in, const in_place_job& before, std::string_view out,
                         const in_place_job& after) {
    const outline_model& old_model = before.outline.model;
    const outline_model& new_model = after.outline.model;
    if (old_model.items.size() != new_model.items.size()) fail("record count changed");
    for (size_t i = 0; i < old_model.items.size(); ++i) {
        const outline_item& a = old_model.items[i];
        const outline_item& b = new_model.items[i];
        outline_record ra = record_at(before.outline, i);
        outline_record rb = record_at(after.outline, i);
        if (item_number(old_model, a) != item_number(new_model, b) ||
            ra.first.number != rb.first.number || ra.next.number != rb.next.number) {
            report_tree_change(i, before, after);
            fail("tree changed");
        }
        // Objects the tree does not reach are copied as they stand, counts included.
        if (!before.numbers.reached[i] || !ra.dictionary) continue;
        if (written_count(before.numbers, i, item_count(old_model, a)) != item_count(new_model, b))
            fail("count not written as asked");
        if (i == 0) continue;
        std::string number(number_of(before.numbers, i));
        if (a.title == title_form::none) {
            // An item without a title gets one: its number alone.
            if (b.title != title_form::literal ||
                title_bytes(new_model, out, b) != (number.empty() ? "" : number + " "))
                fail("missing title not written");
            continue;
        }
        if (a.title != b.title) fail("title form changed");
        if (a.title != title_form::literal && a.title != title_form::hex) continue;
        std::string old_title = title_bytes(old_model, in, a);
        std::string want = number.empty() ? old_title : expected_title(old_title, number);
        if (title_bytes(new_model, out, b) != want) fail("title not numbered as asked");
    }
}

// A reader's view of the cross-references, kept apart from the tool's: each
// section met from the last startxref on, its entries in order.
struct reader_entry {
    int64_t object = 0;
    int64_t offset = 0;
    bool in_use = false;
};

enum class chain_state { none, readable, broken };

static int64_t reader_startxref(std::string_view text) {
    for (size_t at = text.size(); at > 0;) {
        size_t found = text.rfind("startxref", at - 1);
        if (found == std::string_view::npos) return -1;
        pdf_token number = next_token(text.substr(0, std::min(text.size(), found + 4096)),
                                      static_cast<int64_t>(found + 9));
        if (number.kind == token_kind::integer) return number.value;
        at = found;
    }
    return -1;
}

// The trailer dictionary after `pos`: its /Prev (-1 when none) and where it
// ends; false when it does not close.
static bool reader_trailer(std::string_view text, int64_t pos, int64_t* prev, int64_t* end) {
    pdf_token token = next_token(text, pos);
    if (token.kind != token_kind::dict_open) return false;
    int depth = 1;
    *prev = -1;
    while (depth > 0) {
        token = next_token(text, token.end);
        if (token.kind == token_kind::end || token.kind == token_kind::unterminated) return false;
        if (token.kind == token_kind::dict_open || token.kind == token_kind::array_open) ++depth;
        if (token.kind == token_kind::dict_close || token.kind == token_kind::array_close) --depth;
        // A /Prev written as a reference (N G R) is no offset: readers
        // resolve it, find no such object and follow no /Prev.
        if (depth == 1 && token_is(text, token, "/Prev")) {
            pdf_value value = read_value(text, token.end);
            if (value.first.kind == token_kind::integer && !value.reference)
                *prev = value.first.value;
        }
    }
    *end = token.end;
    return true;
}

// The value of the startxref that ends the revision of a trailer ending at
// `end`, as a reader that cuts the file at each %%EOF finds it: on the rest
// of the trailer's line or the next line that is not blank. -1 when none.
static int64_t reader_revision_startxref(std::string_view text, int64_t end) {
    size_t at = static_cast<size_t>(end);
    while (at < text.size() && std::memchr(" \t\r\n\f\0", text[at], 6)) ++at;
    size_t line_end = text.find_first_of("\r\n", at);
    size_t found = text.substr(0, line_end).find("startxref", static_cast<size_t>(end));
    if (found == std::string_view::npos) return -1;
    pdf_token number = next_token(text.substr(0, std::min(text.size(), found + 4096)),
                                  static_cast<int64_t>(found + 9));
    return number.kind == token_kind::integer ? number.value : -1;
}

// One section at `offset`; appends its entries and sets its /Prev and the
// value of the startxref that ends its revision (-1 when none).
static bool reader_section(std::string_view text, int64_t offset,
                           std::vector<reader_entry>* entries, int64_t* prev, int64_t* revision) {
    if (offset < 0 || offset >= static_cast<int64_t>(text.size())) return false;
    pdf_token token = next_token(text, offset);
    if (!token_is(text, token, "xref")) return false;
    for (;;) {
        pdf_token first = next_token(text, token.end);
        int64_t end = 0;
        if (token_is(text, first, "trailer")) {
            if (!reader_trailer(text, first.end, prev, &end)) return false;
            *revision = reader_revision_startxref(text, end);
            return true;
        }
        pdf_token count = next_token(text, first.end);
        if (first.kind != token_kind::integer || count.kind != token_kind::integer ||
            first.value < 0 || count.value < 0 || count.value > INT32_MAX)
            return false;
        token = count;
        for (int64_t i = 0; i < count.value; ++i) {
            pdf_token at = next_token(text, token.end);
            pdf_token generation = next_token(text, at.end);
            pdf_token flag = next_token(text, generation.end);
            bool in_use = token_is(text, flag, "n");
            if (at.kind != token_kind::integer || generation.kind != token_kind::integer ||
                (!in_use && !token_is(text, flag, "f")))
                return false;
            entries->push_back({first.value + i, at.value, in_use});
            token = flag;
        }
    }
}

// A reader's chain: the offsets of its sections, and the value of the
// startxref that ends each one's revision (-1 when none).
struct reader_links {
    std::vector<int64_t> offsets;
    std::vector<int64_t> revisions;
};

// Every section from the last startxref back; each ends with a marker entry
// whose object is -1.
static chain_state reader_chain(std::string_view text, std::vector<reader_entry>* entries,
                                reader_links* links) {
    int64_t offset = reader_startxref(text);
    if (offset < 0) return chain_state::none;
    std::vector<int64_t>& seen = links->offsets;
    while (offset >= 0) {
        if (std::find(seen.begin(), seen.end(), offset) != seen.end() || seen.size() > 64)
            return chain_state::broken;
        seen.push_back(offset);
        int64_t revision = -1;
        if (!reader_section(text, offset, entries, &offset, &revision)) return chain_state::broken;
        links->revisions.push_back(revision);
        entries->push_back({-1, 0, false});
    }
    return chain_state::readable;
}

// The keyword of the section a reader finds at `offset`; -1 when none.
static int64_t reader_keyword(std::string_view text, int64_t offset) {
    if (offset < 0 || offset >= static_cast<int64_t>(text.size())) return -1;
    pdf_token token = next_token(text, offset);
    return token_is(text, token, "xref") ? token.start : -1;
}

// Where a revision's startxref misleads a reader that cuts the file at its
// %%EOF: it named one of the chain's sections in the input, and names
// another in the output. One that named a section outside the chain makes
// no claim.
static const char* revisions_fault(std::string_view in, std::string_view out, const reader_links& a,
                                   const reader_links& b, bool* claim) {
    std::vector<int64_t> in_keywords, out_keywords;
    for (int64_t offset : a.offsets) in_keywords.push_back(reader_keyword(in, offset));
    for (int64_t offset : b.offsets) out_keywords.push_back(reader_keyword(out, offset));
    for (size_t i = 0; i < a.revisions.size(); ++i) {
        int64_t named = reader_keyword(in, a.revisions[i]);
        if (named < 0) continue;
        auto section = std::find(in_keywords.begin(), in_keywords.end(), named);
        if (section == in_keywords.end()) {
            *claim = false;
            continue;
        }
        int64_t wanted = out_keywords[static_cast<size_t>(section - in_keywords.begin())];
        if (b.revisions[i] < 0 || reader_keyword(out, b.revisions[i]) != wanted)
            return "a revision's startxref names another section";
    }
    return nullptr;
}

static bool header_at(std::string_view text, int64_t pos, int64_t number) {
    if (pos < 0 || pos >= static_cast<int64_t>(text.size())) return false;
    pdf_token object = next_token(text, pos);
    pdf_token generation = next_token(text, object.end);
    pdf_token obj = next_token(text, generation.end);
    return object.kind == token_kind::integer && object.value == number &&
           generation.kind == token_kind::integer && token_is(text, obj, "obj");
}

// What a reader would be misled by in the output's cross-references:
// nullptr when by nothing. Where the input's own chain does not read, a
// reader rebuilds either file, and no claim is made.
static const char* entries_fault(std::string_view in, std::string_view out, bool* claim) {
    std::vector<reader_entry> a;
    std::vector<reader_entry> b;
    reader_links in_links, out_links;
    chain_state before = reader_chain(in, &a, &in_links);
    *claim = before != chain_state::broken;
    if (before != chain_state::readable) return nullptr;
    if (reader_chain(out, &b, &out_links) != chain_state::readable)
        return "the output's chain cannot be followed";
    if (a.size() != b.size()) return "xref sections changed";
    for (size_t e = 0; e < a.size(); ++e) {
        if (a[e].object != b[e].object || a[e].in_use != b[e].in_use) return "entries changed";
        if (!a[e].in_use || !header_at(in, a[e].offset, a[e].object)) continue;
        if (!header_at(out, b[e].offset, b[e].object)) {
            std::fprintf(stderr, "object %lld: offset %lld became %lld\n",
                         static_cast<long long>(a[e].object), static_cast<long long>(a[e].offset),
                         static_cast<long long>(b[e].offset));
            return "an entry lost its object";
        }
    }
    return revisions_fault(in, out, in_links, out_links, claim);
}

// The last token of the value that starts with `token`: arrays and
// dictionaries by depth, anything else one token.
static pdf_token value_end_token(std::string_view text, pdf_token token) {
    int depth = 0;
    for (;;) {
        if (token.kind == token_kind::dict_open || token.kind == token_kind::array_open) ++depth;
        if (token.kind == token_kind::dict_close || token.kind == token_kind::array_close) --depth;
        if (depth <= 0 || token.kind == token_kind::end) return token;
        token = next_token(text, token.end);
    }
}

// The /L of the file's first object when that is a dictionary with a
// /Linearized key, read as names and values to its end; -1 otherwise.
static int64_t reader_length(std::string_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), 4096));
    pdf_token token = next_token(text, 0);
    for (int i = 0; i < 3; ++i) {
        bool fits = i < 2 ? token.kind == token_kind::integer : token_is(text, token, "obj");
        if (!fits) return -1;
        token = next_token(text, token.end);
    }
    if (token.kind != token_kind::dict_open) return -1;
    bool linearized = false;
    int64_t length = -1;
    for (;;) {
        pdf_token key = next_token(text, token.end);
        if (key.kind == token_kind::dict_close) break;
        pdf_token value = next_token(text, key.end);
        token = value_end_token(text, value);
        bool closes = value.kind == token_kind::dict_open || value.kind == token_kind::array_open;
        bool stray = token.kind == token_kind::dict_close || token.kind == token_kind::array_close;
        if (key.kind != token_kind::name || token.kind == token_kind::end ||
            token.kind == token_kind::unterminated || (stray && !closes))
            return -1;
        if (token_is(text, key, "/Linearized")) linearized = true;
        if (token_is(text, key, "/L"))
            length = value.kind == token_kind::integer ? value.value : -1;
    }
    return linearized ? length : -1;
}

// Where a reader would be misled by the output's /L: nullptr when it is not.
// No claim is made on a /Linearized dictionary that does not read.
static const char* length_fault(std::string_view in, std::string_view out, bool* claim) {
    int64_t before = reader_length(in);
    *claim = before >= 0 || in.substr(0, 4096).find("/Linearized") == std::string_view::npos;
    if (before < 0) return nullptr;
    if (reader_length(out) - static_cast<int64_t>(out.size()) !=
        before - static_cast<int64_t>(in.size()))
        return "the linearized /L moved against the file's end";
    return nullptr;
}

// Bytes outside the region may differ only where a number was patched.
static void check_unchanged(std::string_view in, const in_place_job& before, std::string_view out) {
    const document_map& map = before.map;
    int64_t section = static_cast<int64_t>(out.size()) -
                      (static_cast<int64_t>(in.size()) - (map.outline_end - map.outline_start));
    std::vector<std::pair<int64_t, int64_t>> sites;
    auto add = [&](const number_site& site) {
        if (site.pos >= 0) sites.push_back({site.pos, site.pos + site.width + site.room});
    };
    add(map.linearized_length);
    add(map.main_xref_offset);
    add(map.first_page_end);
    for (const number_site& site : map.startxref_records) add(site);
    for (const xref_section& s : map.xref_sections) {
        add(s.prev);
        for (const xref_subsection& sub : s.subsections)
            for (int64_t i = 0; i < sub.count; ++i) add(xref_entry_at(in, map, sub, i).offset);
    }
    std::sort(sites.begin(), sites.end());
    auto patched = [&](int64_t pos) {
        auto it = std::upper_bound(sites.begin(), sites.end(), std::make_pair(pos, INT64_MAX));
        return it != sites.begin() && pos < std::prev(it)->second;
    };
    for (int64_t i = 0; i < map.outline_start; ++i)
        if (in[static_cast<size_t>(i)] != out[static_cast<size_t>(i)] && !patched(i))
            fail("head changed");
    for (int64_t i = map.outline_end; i < static_cast<int64_t>(in.size()); ++i) {
        size_t o = static_cast<size_t>(i - map.outline_end + map.outline_start + section);
        if (in[static_cast<size_t>(i)] != out[o] && !patched(i)) fail("tail changed");
    }
}

// The region read with readers ahead of its own, in chunks far smaller than
// the tool's so that chunks begin anywhere in an object, reads as the
// region's reader reads it alone.
static void check_read_ahead(std::string_view input, int64_t start) {
    if (start < 0) return;
    std::string differ = region_reads_differ(input, start, 48, 3);
    if (differ.empty()) return;
    std::fprintf(stderr, "%s", differ.c_str());
    fail("the region read ahead differs from the region read alone");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    run_settings settings;
    settings.close_all = (data[0] & 1) != 0;
    settings.skip_count = static_cast<int8_t>(data[1]);
    settings.last_decimal = data[2] % 32 == 0 ? no_annexes_last_decimal : data[2] % 32;
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string copy = input;
    // The stages as main runs them, with the output taken before the tool's
    // own check so that the oracle sees what a relocation fault would write.
    message_log run_log;
    in_place_job job;
    run_status status = prepare_in_place(input, settings, &job, &run_log);
    output_plan plan;
    if (status == run_status::ok) status = assemble_in_place(input, &job, &plan, &run_log);
    if (input != copy) fail("input changed");
    check_read_ahead(input, job.map.outline_start);
    if (status != run_status::ok) return 0;
    std::string output = plan_to_string(plan, input);
    // The tool's check refuses exactly the outputs a reader would be misled
    // by: it may neither let one through nor refuse a sound one.
    bool entries_claim = true;
    bool length_claim = true;
    const char* fault = entries_fault(input, output, &entries_claim);
    if (!fault) fault = length_fault(input, output, &length_claim);
    message_log log;
    bool verified = verify_in_place(input, job, plan, &log) == run_status::ok;
    if (verified && fault) fail(fault);
    if (!verified && !fault && entries_claim && length_claim) {
        std::fprintf(stderr, "%s", log.text.c_str());
        fail("the tool's check refused an output the oracle accepts");
    }
    if (!verified) return 0;
    in_place_job before;
    if (prepare_in_place(input, settings, &before, &log) != run_status::ok)
        fail("second run differs");
    in_place_job after;
    run_settings keep = settings;
    keep.skip_count = INT32_MAX;
    if (prepare_in_place(output, keep, &after, &log) != run_status::ok) {
        std::fprintf(stderr, "%s", log.text.c_str());
        fail("output unreadable");
    }
    check_titles(input, before, output, after);
    check_unchanged(input, before, output);
    return 0;
}
