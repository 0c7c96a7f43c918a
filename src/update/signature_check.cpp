#include "update/signature_check.h"

#include <algorithm>
#include <atomic>

#include "lean/lean_job.h"
#include "lean/parallel.h"
#include "library/general_job.h"
#include "reading/byte_class.h"
#include "reading/input_image.h"

// The lean reader's answer where it can give one: a signature field, or a
// /ByteRange in any revision's dictionaries, found without reading stream
// data. Elsewhere one pass over every name in the file's bytes: a signature
// is found in any revision, even one a later update replaced, and in any
// layout but inside object streams, which only the reader can open.
// Where the objects are many beside the bytes, a look at the names first
// may spare reading them: it costs a pass over every byte, and reading an
// object about as much as looking at a thousand bytes (the measure below).
byte_scan scan_bytes(std::string_view image) {
    constexpr size_t bytes_worth_an_object = 1024;
    auto ruled_out = [image](size_t objects) {
        return image.size() / bytes_worth_an_object < objects && !names_may_sign(image);
    };
    byte_scan found;
    bool known = false;
    found.signature = lean_signed(image, &known, ruled_out);
    return known ? found : scan_names(image);
}

byte_scan scan_names(std::string_view image) {
    byte_scan found;
    for (size_t at = image.find('/'); at != std::string_view::npos && !found.signature;
         at = image.find('/', at + 1)) {
        std::string_view name = image.substr(at + 1, 10);
        if (name.substr(0, 9) == "ByteRange") found.signature = true;
        if (name.substr(0, 6) == "ObjStm") found.object_streams = true;
        if (name.substr(0, 3) == "Sig" && (name.size() == 3 || !is_regular(name[3])))
            found.signature = true;
    }
    return found;
}

// Whether the name that begins after the '/' at `at` is one the readers
// could take for a sign of a signature: /Sig..., /ByteRange..., /ObjStm...
// (whose streams hide names), or one with a # escape, which a reader decodes.
static bool name_may_sign(std::string_view image, size_t at) {
    size_t end = at + 1;
    while (end < image.size() && is_regular(image[end])) ++end;
    std::string_view name = image.substr(at + 1, end - at - 1);
    return name.starts_with("Sig") || name.starts_with("ByteRange") || name.starts_with("ObjStm") ||
           name.find('#') != std::string_view::npos;
}

// Every name of the bytes is looked at, a block of them on each of a few
// threads; once one is found, the blocks not begun are skipped. A block's
// pages are given back once it is read, as the other passes give back theirs.
bool names_may_sign(std::string_view image) {
    constexpr size_t block = size_t{1} << 22;
    size_t blocks = (image.size() + block - 1) / block;
    std::atomic<bool> found{false};
    bool ran = run_parallel(blocks, worth_threads(blocks, block / 64), [&](size_t i) {
        if (found) return true;
        size_t from = i * block;
        size_t to = std::min(image.size(), from + block);
        size_t at = image.find('/', from);
        while (at < to && !name_may_sign(image, at)) at = image.find('/', at + 1);
        if (at < to) found = true;
        release_read_pages(image, static_cast<int64_t>(from), static_cast<int64_t>(to));
        return true;
    });
    return !ran || found;
}

bool has_signature(std::string_view image, const byte_scan& found) {
    if (found.signature || !found.object_streams) return found.signature;
    return library_finds_signature(image);
}

std::future<byte_scan> start_signature_scan(std::string_view image) {
    // With both policies a thread that cannot be started leaves the scan
    // deferred rather than throwing.
    return std::async(std::launch::async | std::launch::deferred,
                      [image] { return scan_bytes(image); });
}
