#include "reading/input_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <new>

namespace {
// The mapping load_image made, the one that pages may be given back from;
// the run maps one file at a time.
struct mapped_range {
    const char* data = nullptr;
    int64_t size = 0;
};
mapped_range current_mapping;
}  // namespace

// Reads the whole of `fd` into image->owned; on failure prints why.
static run_status read_whole(int fd, int64_t size, input_image* image, message_log* log) {
    image->owned.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!image->owned) {
        // Worded as the dialogue has always printed it, and pinned by its tests: meant.
        log_message(log, "Error allocation input_pdf_buffer\n");
        return run_status::out_of_memory;
    }
    int64_t done = 0;
    int error = 0;  // stays 0 when the file ends early
    while (done < size) {
        ssize_t got = ::read(fd, image->owned.get() + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        done += got;
    }
    if (done != size) {
        image->error_number = error;
        log_message(log, "Error reading entire PDF file: read %" PRId64 " wanted %" PRId64, done,
                    size);
        return run_status::input_error;
    }
    image->data = image->owned.get();
    return run_status::ok;
}

run_status load_image(const std::string& name, input_image* image, message_log* log) {
    // Non-blocking, so that a FIFO named by mistake cannot hang the run.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        image->error_number = errno;
        log_message(log, "Error opening file %s  errno=%d", name.c_str(), errno);
        return run_status::input_error;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        image->error_number = error;
        log_message(log, "Error opening file %s  errno=%d", name.c_str(), error);
        return run_status::input_error;
    }
    image->device = static_cast<uint64_t>(info.st_dev);
    image->inode = static_cast<uint64_t>(info.st_ino);
    image->size = static_cast<int64_t>(info.st_size);
    run_status status = run_status::ok;
    if (image->size > 0) {
        void* mapped =
            ::mmap(nullptr, static_cast<size_t>(image->size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            image->mapping = mapped;
            image->data = static_cast<const char*>(mapped);
            current_mapping = {image->data, image->size};
        } else {
            status = read_whole(fd, image->size, image, log);
        }
    } else {
        image->data = "";
    }
    if (::close(fd) != 0 && status == run_status::ok) {
        image->error_number = errno;
        log_message(log, "Error closing input PDF file\n");
        status = run_status::input_error;
    }
    return status;
}

void release_image(input_image* image) {
    if (image->mapping) ::munmap(image->mapping, static_cast<size_t>(image->size));
    if (image->mapping == current_mapping.data) current_mapping = {};
    image->mapping = nullptr;
    image->data = nullptr;
    image->owned.reset();
}

bool inside_mapped_image(const void* address) {
    const mapped_range& m = current_mapping;
    auto at = reinterpret_cast<uintptr_t>(address);
    auto start = reinterpret_cast<uintptr_t>(m.data);
    return m.data != nullptr && at >= start && at - start < static_cast<uintptr_t>(m.size);
}

void release_read_pages(std::string_view image, int64_t from, int64_t to) {
    // Only the file's own pages: given back, anonymous memory would read as zeros.
    const mapped_range& m = current_mapping;
    if (m.data == nullptr || image.data() != m.data || static_cast<int64_t>(image.size()) != m.size)
        return;
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    from = (std::max<int64_t>(from, 0) + page - 1) / page * page;  // whole pages only
    to = std::min(to, m.size) / page * page;
    if (to > from)
        ::madvise(const_cast<char*>(m.data) + from, static_cast<size_t>(to - from), MADV_DONTNEED);
}

void release_behind(std::string_view image, int64_t pos, forward_release* release) {
    // A stretch is kept behind the pass, for the lines it looks back at.
    constexpr int64_t stretch = 1 << 20;
    if (pos - release->released < 2 * stretch) return;
    release_read_pages(image, release->released, pos - stretch);
    release->released = pos - stretch;
}

void release_on_move(std::string_view image, int64_t pos, scattered_release* release) {
    constexpr int64_t block_size = 2 << 20;  // a large page on x86-64
    int64_t block = pos / block_size;
    if (block == release->block) return;
    if (release->block >= 0)
        release_read_pages(image, release->block * block_size, (release->block + 1) * block_size);
    release->block = block;
}
