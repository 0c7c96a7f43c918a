// libFuzzer target over the update path's general reader and writer in
// memory. The first three bytes pick the settings; the rest is the file.
// Beyond the sanitizers it checks that the output is the input followed by
// the update; that the tool's own reader takes the appended section (every
// object written listed where it stands, /Prev the input's last section or,
// for a repaired input, none); and that the library reads the output back
// without a kind of warning the input did not give (and without repairing
// it, where the update repaired the input), as the same tree with every
// title numbered as the settings say and every other key of every item
// equal, none of them made up. Its own reading of the appended section
// (update_oracle) finds every plain object listed at the first byte of its
// header, and a new cross-reference stream under a number of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "appending/numbered_title.h"
#include "appending/section_check.h"
#include "fuzz_settings.h"
#include "library/general_reader.h"
#include "library/qpdf_document.h"
#include "library/update_writer.h"
#include "numbering/number_outline.h"
#include "reading/pdf_header.h"
#include "update/update_job.h"
#include "update_oracle.h"

static void fail(const char* what) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

// Every key but /Title and /Count, as the library reads it, those whose
// reference finds nothing among them.
static void check_keys(QPDFObjectHandle before, QPDFObjectHandle after) {
    std::map<std::string, QPDFObjectHandle> old_values = before.getDictAsMap();
    std::map<std::string, QPDFObjectHandle> new_values = after.getDictAsMap();
    for (const auto* values : {&old_values, &new_values}) {
        for (const auto& [key, value] : *values) {
            if (key == "/Title" || key == "/Count") continue;
            auto a = old_values.find(key), b = new_values.find(key);
            if (a == old_values.end() || b == new_values.end()) fail("a key was lost or added");
            if (a->second.unparse() != b->second.unparse()) fail("a key changed");
        }
    }
}

// The objects the update wrote, from their "N G obj" lines, but a
// cross-reference stream.
static std::vector<written_object> written_objects(const std::string& input,
                                                   const std::string& appended) {
    std::vector<written_object> objects;
    static const std::regex header("(^|\n)([0-9]+) ([0-9]+) obj\n(<< /Type /XRef)?");
    int64_t base = static_cast<int64_t>(input.size()) - header_offset(input);
    for (auto it = std::sregex_iterator(appended.begin(), appended.end(), header);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[4].matched) continue;
        objects.push_back({std::stoll((*it)[2]), std::stoll((*it)[3]),
                           base + static_cast<int64_t>(it->position(2))});
    }
    return objects;
}

static void check_section(const std::string& input, const update_run& run) {
    section_expectation expected;
    expected.objects = written_objects(input, run.appended);
    int64_t header = header_offset(input);
    expected.prev = run.outcome.repaired ? -1 : read_chain(input, header).last_offset;
    if (!check_appended_section(input, run.appended, header, expected).empty())
        fail("the tool's own reader refuses the appended section");
}

static void check_tree(const std::string& input, const update_settings& settings,
                       const update_run& run) {
    general_document_ptr before_doc, after_doc;
    outline_model before, after;
    message_log messages;
    if (read_general(input, &before_doc, &before, &messages) != run_status::ok)
        fail("second read differs");
    if (read_general({input, run.appended, "input"}, &after_doc, &after, &messages) !=
        run_status::ok)
        fail("output unreadable");
    collect_warnings(after_doc.get());
    for (const auto& [kind, text] : after_doc->kinds)
        if (!before_doc->kinds.count(kind)) fail("a new kind of warning on the output");
    if (run.outcome.repaired && after_doc->repaired) fail("the output still needs repair");
    if (before.items.size() != after.items.size()) fail("item count changed");
    numbering numbers;
    message_log log;
    number_outline(before, settings.rules, &numbers, &log);
    for (size_t i = 0; i < before.items.size(); ++i) {
        const outline_item& a = before.items[i];
        const outline_item& b = after.items[i];
        if (item_number(before, a) != item_number(after, b) || a.first_child != b.first_child ||
            a.next_sibling != b.next_sibling)
            fail("tree changed");
        check_keys(before_doc->items[i], after_doc->items[i]);
        if (!settings.rules.close_all && item_count(before, a) != item_count(after, b))
            fail("count changed");
        if (i == 0) continue;
        if (a.title == title_form::none) {
            // An item without a title gets one when it is numbered: its number alone.
            if (!number_of(numbers, i).empty() &&
                (b.title != title_form::bytes ||
                 span_text(after.title_store, item_title_raw(after, b)) !=
                     std::string(number_of(numbers, i)) + " "))
                fail("missing title not written");
            continue;
        }
        if (a.title != title_form::bytes) continue;
        std::string old_title(span_text(before.title_store, item_title_raw(before, a)));
        std::string expected = number_of(numbers, i).empty()
                                   ? old_title
                                   : numbered_title(number_of(numbers, i), old_title);
        if (std::string(span_text(after.title_store, item_title_raw(after, b))) != expected)
            fail("title not numbered as asked");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    update_settings settings = fuzz_settings(data);
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    // The general path alone: fuzz_lean holds the lean path to it.
    update_run run = run_general_update(input, settings);
    if (!run.messages.empty() && run.messages.back() != '\n') fail("messages not in lines");
    for (char c : run.messages)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            fail("a raw control byte in the messages");
    if (run.outcome.status != run_status::ok) {
        if (!run.appended.empty()) fail("update after a failure");
        if (run.outcome.status == run_status::refused && run.outcome.reason.empty())
            fail("a refusal without a reason");
        // The writer and the section check read one layout: the check
        // refusing what the writer wrote is a fault of one of them.
        if (run.outcome.reason.find("the new cross-reference section") != std::string::npos)
            fail("the tool's own reader refuses the section the writer wrote");
        return 0;
    }
    if (run.appended.empty()) return 0;
    // A name the file spells so itself is the file's own.
    if (run.appended.find("/QPDFFake") != std::string::npos &&
        input.find("QPDFFake") == std::string::npos)
        fail("a made-up key was written");
    check_section(input, run);
    std::string fault = check_update_section(input, run.appended);
    if (!fault.empty()) fail(fault.c_str());
    check_tree(input, settings, run);
    return 0;
}
