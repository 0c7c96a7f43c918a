#include "reading/refusals.h"

#include <cinttypes>
#include <unordered_set>

// An object of the outline defined again outside the region means a later
// update changed it: the region read is then not the live outline.
static run_status check_redefinitions(const document_map& map, const outline_model& model,
                                      message_log* log) {
    std::unordered_set<int64_t> numbers;
    numbers.reserve(model.items.size());
    for (const outline_item& item : model.items) numbers.insert(item_number(model, item));
    for (const object_header& header : map.headers) {
        if (numbers.count(header.number) == 0) continue;
        if (header.number == item_number(model, model.items[0])) {
            log_message(log,
                        "Error - the outline root %" PRId64 " %" PRId64
                        " obj is defined again at offset %" PRId64 "\n",
                        header.number, header.generation, header.pos);
        } else {
            log_message(log,
                        "Error - object %" PRId64
                        " of the outline is defined again at offset %" PRId64
                        ": a later update changed the outline\n",
                        header.number, header.pos);
        }
        return run_status::refused;
    }
    return run_status::ok;
}

run_status check_rewritable(const document_map& map, const outline_model& model, message_log* log) {
    if (map.xref_stream_pos >= 0) {
        log_message(log,
                    "Error - the file has a cross-reference stream (offset %" PRId64
                    "), whose offsets this tool cannot rewrite\n",
                    map.xref_stream_pos);
        return run_status::refused;
    }
    if (map.encrypt_pos >= 0) {
        log_message(log,
                    "Error - the file is encrypted (/Encrypt in the trailer at offset %" PRId64
                    "): its titles cannot be numbered\n",
                    map.encrypt_pos);
        return run_status::refused;
    }
    // Positions and offsets are 64-bit throughout: files of 2 GiB and more
    // are handled like any other, up to what ten-digit offset fields hold.
    return check_redefinitions(map, model, log);
}
