#include "update/signature_check.h"

#include "lean/lean_job.h"
#include "library/general_job.h"
#include "reading/byte_class.h"

// The lean reader's answer where it can give one: a signature field, or a
// /ByteRange in any revision's dictionaries, found without reading stream
// data. Elsewhere one pass over every name in the file's bytes: a signature
// is found in any revision, even one a later update replaced, and in any
// layout but inside object streams, which only the reader can open.
byte_scan scan_bytes(std::string_view image) {
    byte_scan found;
    bool known = false;
    found.signature = lean_signed(image, &known);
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
