#include "reading/refusals.h"

#include <cinttypes>

#include "reading/number_table.h"
#include "reading/outline_record.h"

// An object of the outline defined again outside the region means a later
// update changed it: the region read is then not the live outline.
static run_status check_redefinitions(const document_map& map, const outline_model& model,
                                      message_log* log) {
    // A table by number, not a hash set: a million items cost 4 MB.
    number_table numbers;
    plan_outline_table(model, &numbers);
    for (size_t i = 0; i < model.items.size(); ++i)
        set_table_value(&numbers, item_number(model, model.items[i]), static_cast<int64_t>(i));
    for (const object_header& header : map.headers) {
        int64_t index = 0;
        if (!find_table_value(numbers, header.number, &index)) continue;
        if (header.number == item_number(model, model.items[0])) {
            log_refusal(log, printf_text("the outline root %" PRId64 " %" PRId64
                                         " obj is defined again at offset %" PRId64,
                                         header.number, header.generation, header.pos));
        } else {
            log_refusal(log, printf_text("object %" PRId64
                                         " of the outline is defined again at offset %" PRId64
                                         ": a later update changed the outline",
                                         header.number, header.pos));
        }
        return run_status::refused;
    }
    return run_status::ok;
}

run_status check_rewritable(const document_map& map, const outline_model& model, message_log* log) {
    if (map.xref_stream_pos >= 0) {
        log_refusal(log, printf_text("the file has a cross-reference stream (offset %" PRId64
                                     "), whose offsets this tool cannot rewrite",
                                     map.xref_stream_pos));
        return run_status::refused;
    }
    if (map.encrypt_pos >= 0) {
        log_refusal(log,
                    printf_text("the file is encrypted (/Encrypt in the trailer at offset %" PRId64
                                "): its titles cannot be numbered",
                                map.encrypt_pos));
        return run_status::refused;
    }
    // Positions and offsets are 64-bit throughout: files of 2 GiB and more
    // are handled like any other, up to what ten-digit offset fields hold.
    return check_redefinitions(map, model, log);
}
