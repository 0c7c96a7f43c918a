// Whether the file is signed, its bytes scanned beside the in-place reading:
// both read every byte of the file, and on a large one each pass costs about
// as much as copying it.
#pragma once

#include <future>
#include <string_view>

#include "update/update_job.h"

// Starts scan_bytes on a thread of its own where one can be had, else leaves
// it to run when its result is asked for. `image` must outlive the result,
// which has_signature(image, scan) completes.
std::future<byte_scan> start_signature_scan(std::string_view image);
