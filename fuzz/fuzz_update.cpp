// libFuzzer target over the update path in memory. The first three bytes
// pick the settings; the rest is the file. Beyond the sanitizers it checks
// that the output is the input followed by the update, and, for a file the
// reader opened without complaint, that the outline read back from the
// output is the same tree with every title numbered as the settings say and
// every other key of every item equal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "update/general_reader.h"
#include "update/numbered_title.h"
#include "update/qpdf_document.h"
#include "update/update_job.h"

static void fail(const char* what) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

// Every key but /Title and /Count, as the library reads it.
static void check_keys(QPDFObjectHandle before, QPDFObjectHandle after) {
    std::set<std::string> keys = before.getKeys();
    for (const std::string& key : after.getKeys()) keys.insert(key);
    for (const std::string& key : keys) {
        if (key == "/Title" || key == "/Count") continue;
        if (before.getKey(key).unparse() != after.getKey(key).unparse()) fail("a key changed");
    }
}

static void check_tree(const std::string& input, const update_settings& settings,
                       const std::string& output) {
    general_document_ptr before_doc, after_doc;
    outline_model before, after;
    message_log messages;
    if (read_general(input, &before_doc, &before, &messages) != run_status::ok)
        fail("second read differs");
    // A file the reader had to repair may read back in another way; the
    // oracles hold only for a file it read as it stands.
    if (before_doc->pdf.anyWarnings()) return;
    if (read_general(output, &after_doc, &after, &messages) != run_status::ok)
        fail("output unreadable");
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
        if (!settings.close_all && item_count(before, a) != item_count(after, b))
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
    update_settings settings;
    settings.close_all = (data[0] & 1) != 0;
    settings.rules.skip_count = static_cast<int8_t>(data[1]);
    settings.rules.last_decimal = data[2] % 32 == 0 ? 9999 : data[2] % 32;
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    update_run run = run_update(input, settings);
    if (!run.messages.empty() && run.messages.back() != '\n') fail("messages not in lines");
    if (run.status != run_status::ok) {
        if (!run.appended.empty()) fail("update after a failure");
        return 0;
    }
    if (run.appended.empty()) return 0;
    check_tree(input, settings, input + run.appended);
    return 0;
}
