#include "reading/input_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <new>

// Reads the whole of `fd` into image->owned; on failure prints why.
static run_status read_whole(int fd, int64_t size, input_image* image, message_log* log) {
    image->owned.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!image->owned) {
        log_message(log, "Error allocation input_pdf_buffer\n");
        return run_status::out_of_memory;
    }
    int64_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, image->owned.get() + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    if (done != size) {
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
        log_message(log, "Error opening file %s  errno=%d", name.c_str(), errno);
        return run_status::input_error;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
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
        } else {
            status = read_whole(fd, image->size, image, log);
        }
    } else {
        image->data = "";
    }
    if (::close(fd) != 0 && status == run_status::ok) {
        log_message(log, "Error closing input PDF file\n");
        status = run_status::input_error;
    }
    return status;
}

void release_image(input_image* image) {
    if (image->mapping) ::munmap(image->mapping, static_cast<size_t>(image->size));
    image->mapping = nullptr;
    image->data = nullptr;
    image->owned.reset();
}
