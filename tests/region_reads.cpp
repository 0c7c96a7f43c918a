/*
 * Writes the outcome of an outline region scan as text, so that two scans can be compared with one
 * string comparison. region_read_text runs the scan and dumps status, region bounds, diagnostics
 * and records, using put for the numbers and put_record for a record's line. region_reads_differ
 * calls it with no threads and then with the given number, and returns both dumps when they are
 * not the same.
 */
#include "region_reads.h"

#include "reading/outline_region.h"

static void put(std::string* out, const char* name, int64_t value) {
    *out += name;
    *out += '=';
    *out += std::to_string(value);
    *out += ' ';
}

static void put_record(std::string* out, const inplace_outline& outline, size_t i) {
    item_values v = values_of(outline.model, outline.model.items[i]);
    // Item and record are read through their accessors, so wide values come out in full; the wide
    // flags are printed as well, which makes a difference in storage alone show up.
    outline_record r = record_at(outline, i);
    put(out, "n", v.object_number);
    put(out, "g", v.generation);
    put(out, "count", v.count);
    put(out, "title", static_cast<int64_t>(v.title));
    put(out, "raw", v.title_raw.start);
    put(out, "raw_end", v.title_raw.end);
    put(out, "wide_item", outline.model.items[i].wide);
    for (const object_ref& ref : {r.first, r.next, r.last, r.parent, r.prev}) {
        put(out, "ref", ref.number);
        put(out, "gen", ref.generation);
    }
    put(out, "dest", r.dest.start);
    put(out, "dest_end", r.dest.end);
    put(out, "object", r.object.start);
    put(out, "object_end", r.object.end);
    put(out, "gap", r.gap_start);
    put(out, "dictionary", r.dictionary);
    put(out, "endobj_line", r.endobj_ends_line);
    put(out, "wide", r.wide);
    // The record's other keys are the half-open range from other_begin to other_end, so equal
    // bounds print none.
    for (int64_t k = r.other_begin; k < r.other_end; ++k) {
        byte_span key = other_key(outline, r, k);
        put(out, "key", key.start);
        put(out, "key_end", key.end);
    }
    *out += '\n';
}

std::string region_read_text(std::string_view text, int64_t start, const region_reading& reading) {
    inplace_outline outline;
    document_map map;
    message_log log;
    run_status status = scan_outline_region(text, start, reading, &outline, &map, &log);
    std::string out;
    put(&out, "status", static_cast<int64_t>(status));
    put(&out, "start", map.outline_start);
    put(&out, "end", map.outline_end);
    put(&out, "keys", static_cast<int64_t>(outline.other_keys.size()));
    put(&out, "wide_records", static_cast<int64_t>(outline.wide_records.size()));
    put(&out, "wide_keys", static_cast<int64_t>(outline.wide_keys.size()));
    put(&out, "wide_items", static_cast<int64_t>(outline.model.wide.size()));
    // Nothing returns early on a failed status: a refused scan is dumped too, with its log and
    // whatever records it had gathered.
    out += "\nlog:\n" + log.text + "events:\n";
    for (const log_event& event : log.events)
        out += std::to_string(static_cast<int>(event.kind)) + " " + event.text + "\n";
    out += "warnings:\n";
    for (const std::string& warning : log.warnings) out += warning + "\n";
    out += "refusal: " + log.refusal + "\nrecords:\n";
    for (size_t i = 0; i < outline.records.size(); ++i) put_record(&out, outline, i);
    return out;
}

std::string region_reads_differ(std::string_view text, int64_t start, int64_t chunk_bytes,
                                size_t threads) {
    // Both runs get the same chunk size, so the thread count is the one setting that differs.
    std::string alone = region_read_text(text, start, region_reading{chunk_bytes, 0});
    std::string ahead = region_read_text(text, start, region_reading{chunk_bytes, threads});
    if (alone == ahead) return "";
    return "read alone:\n" + alone + "\nread ahead in chunks of " + std::to_string(chunk_bytes) +
           " bytes on " + std::to_string(threads) + " threads:\n" + ahead;
}
