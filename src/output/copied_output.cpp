#include "output/copied_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Copies all of `source_fd` to `target_fd`; false when the kernel cannot
// (another file system on an old kernel, say), or the source is not the
// file that was read (renamed over since, or of another length).
static bool copy_whole(int source_fd, uint64_t device, uint64_t inode, int target_fd,
                       int64_t length) {
    struct stat info {};
    if (::fstat(source_fd, &info) != 0 || info.st_size != length ||
        static_cast<uint64_t>(info.st_dev) != device || static_cast<uint64_t>(info.st_ino) != inode)
        return false;
    int64_t done = 0;
    while (done < length) {
        ssize_t copied = ::copy_file_range(source_fd, nullptr, target_fd, nullptr,
                                           static_cast<size_t>(length - done), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied <= 0) return false;
        done += copied;
    }
    return true;
}

bool write_copied_output(output_file* file, const std::string& source, uint64_t device,
                         uint64_t inode, std::string_view image, std::string_view appended) {
    int source_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    bool copied = source_fd >= 0 && copy_whole(source_fd, device, inode, file->fd,
                                               static_cast<int64_t>(image.size()));
    if (source_fd >= 0) ::close(source_fd);
    output_plan plan;
    if (copied) {
        // The update written from where it stands: a copy of a big one
        // would be the run's largest block of memory.
        plan_image(&plan, 0, static_cast<int64_t>(appended.size()));
        return write_output(file, plan, appended);
    }
    // Start again from nothing: a partial copy may have written some bytes.
    if (::ftruncate(file->fd, 0) != 0 || ::lseek(file->fd, 0, SEEK_SET) != 0) return false;
    plan_image(&plan, 0, static_cast<int64_t>(image.size()));
    plan_bytes(&plan, std::string(appended));
    return write_output(file, plan, image);
}
