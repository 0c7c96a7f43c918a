// libFuzzer target over the whole job in memory. The first three bytes pick
// the settings; the rest is the file. Beyond the sanitizers it checks that a
// written output loses nothing: the outline read back is the same tree with
// every title numbered as the settings say, every cross-reference entry that
// found its object before finds it after, and the bytes outside the outline
// region differ from the input's only inside the numbers that were patched.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "front/job.h"
#include "reading/object_header.h"
#include "reading/pdf_string.h"

static void fail(const char* what) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

// The decoded title a numbered record must have in the output.
static std::string expected_title(const std::string& old, const std::string& number) {
    std::string prefix = number + " ";
    if (!is_utf16(old)) return prefix + old;
    std::string units;
    for (char c : prefix) units += std::string(1, '\0') + c;
    return old.substr(0, 2) + units + old.substr(2);
}

static void report_tree_change(size_t i, const prepared_job& before, const prepared_job& after) {
    const outline_item& a = before.outline.model.items[i];
    const outline_item& b = after.outline.model.items[i];
    const outline_record& ra = before.outline.records[i];
    const outline_record& rb = after.outline.records[i];
    std::fprintf(stderr, "record %zu: %lld/%lld first %lld/%lld next %lld/%lld count %lld/%lld\n",
                 i, static_cast<long long>(a.object_number),
                 static_cast<long long>(b.object_number), static_cast<long long>(ra.first.number),
                 static_cast<long long>(rb.first.number), static_cast<long long>(ra.next.number),
                 static_cast<long long>(rb.next.number), static_cast<long long>(a.count),
                 static_cast<long long>(b.count));
}

static void check_titles(std::string_view in, const prepared_job& before, std::string_view out,
                         const prepared_job& after) {
    const outline_model& old_model = before.outline.model;
    const outline_model& new_model = after.outline.model;
    if (old_model.items.size() != new_model.items.size()) fail("record count changed");
    for (size_t i = 0; i < old_model.items.size(); ++i) {
        const outline_item& a = old_model.items[i];
        const outline_item& b = new_model.items[i];
        const outline_record& ra = before.outline.records[i];
        const outline_record& rb = after.outline.records[i];
        if (a.object_number != b.object_number || ra.first.number != rb.first.number ||
            ra.next.number != rb.next.number) {
            report_tree_change(i, before, after);
            fail("tree changed");
        }
        // Objects the tree does not reach are copied as they stand, counts included.
        if (!before.numbers.reached[i] || !ra.dictionary) continue;
        if (written_count(before.numbers, i, a) != b.count) fail("count not written as asked");
        if (i == 0) continue;
        const std::string& number = before.numbers.number[i];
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

static bool header_at(std::string_view text, int64_t pos, int64_t number) {
    object_header header;
    int64_t after = 0;
    if (pos < 0 || pos >= static_cast<int64_t>(text.size())) return false;
    return read_object_header(text, pos, &header, &after) && header.pos == pos &&
           header.number == number;
}

static void check_entries(std::string_view in, const prepared_job& before, std::string_view out,
                          const prepared_job& after) {
    const auto& a = before.map.xref_sections;
    const auto& b = after.map.xref_sections;
    if (a.size() != b.size()) fail("xref sections changed");
    for (size_t s = 0; s < a.size(); ++s) {
        if (a[s].subsections.size() != b[s].subsections.size()) fail("subsections changed");
        for (size_t u = 0; u < a[s].subsections.size(); ++u) {
            const auto& ea = a[s].subsections[u].entries;
            const auto& eb = b[s].subsections[u].entries;
            if (ea.size() != eb.size()) fail("entries changed");
            for (size_t e = 0; e < ea.size(); ++e) {
                if (!ea[e].in_use || !header_at(in, ea[e].offset.value, ea[e].object_number))
                    continue;
                if (!header_at(out, eb[e].offset.value, eb[e].object_number)) {
                    std::fprintf(stderr, "object %lld: offset %lld became %lld\n",
                                 static_cast<long long>(ea[e].object_number),
                                 static_cast<long long>(ea[e].offset.value),
                                 static_cast<long long>(eb[e].offset.value));
                    fail("an entry lost its object");
                }
            }
        }
    }
}

// Bytes outside the region may differ only where a number was patched.
static void check_unchanged(std::string_view in, const prepared_job& before, std::string_view out) {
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
            for (const xref_entry& entry : sub.entries) add(entry.offset);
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    run_settings settings;
    settings.close_all = (data[0] & 1) != 0;
    settings.skip_count = static_cast<int8_t>(data[1]);
    settings.last_decimal = data[2] % 32 == 0 ? no_annexes_last_decimal : data[2] % 32;
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string copy = input;
    memory_run run = run_in_memory(input, settings);
    if (input != copy) fail("input changed");
    if (run.status != run_status::ok) {
        if (!run.output.empty()) fail("output after a failure");
        return 0;
    }
    prepared_job before;
    message_log log;
    if (prepare_job(input, settings, &before, &log) != run_status::ok) fail("second run differs");
    prepared_job after;
    run_settings keep = settings;
    keep.skip_count = INT32_MAX;
    if (prepare_job(run.output, keep, &after, &log) != run_status::ok) fail("output unreadable");
    check_titles(input, before, run.output, after);
    check_entries(input, before, run.output, after);
    check_unchanged(input, before, run.output);
    return 0;
}
