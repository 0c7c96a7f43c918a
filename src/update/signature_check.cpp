#include "update/signature_check.h"

std::future<byte_scan> start_signature_scan(std::string_view image) {
    // With both policies a thread that cannot be started leaves the scan
    // deferred rather than throwing.
    return std::async(std::launch::async | std::launch::deferred,
                      [image] { return scan_bytes(image); });
}
