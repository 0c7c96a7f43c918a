// The input file's bytes, held once for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "reading/message_log.h"
#include "reading/run_status.h"

// The image: the file's bytes exactly as stored. Either mapped read-only or,
// where mapping is not possible, read into `owned`.
struct input_image {
    const char* data = nullptr;
    int64_t size = 0;
    void* mapping = nullptr;
    std::unique_ptr<char[]> owned;
    uint64_t device = 0;  // identity of the file, to never overwrite it
    uint64_t inode = 0;
};

// Loads the named file into `image`. Returns ok, input_error (after the
// message) or out_of_memory (after the message). The file is opened for
// reading only; a name that is not a regular file is refused.
run_status load_image(const std::string& name, input_image* image, message_log* log);

// Releases what load_image obtained.
void release_image(input_image* image);

// The image as a byte view.
inline std::string_view image_view(const input_image& image) {
    return {image.data, static_cast<size_t>(image.size)};
}
