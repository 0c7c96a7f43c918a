// The input file's bytes, held once for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"

// The image: the file's bytes exactly as stored. Either mapped read-only or,
// where mapping is not possible, read into `owned`.
struct input_image {
    const char* data = nullptr;
    int64_t size = 0;
    void* mapping = nullptr;
    std::unique_ptr<char[]> owned;
    uint64_t device = 0;  // identity of the file, to never overwrite it
    uint64_t inode = 0;
    int error_number = 0;  // why the file could not be opened or read; 0 when it was
};

// Loads the named file into `image`. Returns ok, input_error (after the
// message) or out_of_memory (after the message). The file is opened for
// reading only; a name that is not a regular file is refused.
run_status load_image(const std::string& name, input_image* image, message_log* log);

// Releases what load_image obtained.
void release_image(input_image* image);

// True when `address` lies inside the image load_image mapped, where a file
// cut short by another process after it was mapped faults (SIGBUS). Safe in
// a signal handler.
bool inside_mapped_image(const void* address);

// Gives back the pages of a mapped image inside [from, to) that the run has
// read: they stay in the page cache and are mapped again if read again. As
// long as they are mapped they count as the process's memory, so a pass over
// a large file would otherwise hold the whole file on top of what it builds.
// Does nothing for a view that is not of the image load_image mapped.
void release_read_pages(std::string_view image, int64_t from, int64_t to);

// A pass that reads forward gives back what lies a stretch behind it.
struct forward_release {
    int64_t released = 0;  // pages before this are given back
};
void release_behind(std::string_view image, int64_t pos, forward_release* release);

// A pass that reads here and there gives back the block around what it read
// last when it moves to another: a page read maps the whole large page
// around it where the page cache holds the file in large pages.
struct scattered_release {
    int64_t block = -1;
};
void release_on_move(std::string_view image, int64_t pos, scattered_release* release);

// The image as a byte view.
inline std::string_view image_view(const input_image& image) {
    return {image.data, static_cast<size_t>(image.size)};
}
