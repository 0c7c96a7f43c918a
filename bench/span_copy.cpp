// Times the two ways the tool can copy the unchanged spans of a file into
// its output, on one file: write(2) from a mapping the scan has paged in,
// and copy_file_range inside the kernel; beside them read(2) and write(2)
// through a small buffer, as cat does. Prints CPU seconds of each, one
// line per run; bench/span-copy.sh takes the medians.
//   span-copy FILE OUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

static double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

static bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// As the tool does: a pass over the mapping (its scan), then one write(2).
static bool by_mapping(int in, size_t size, int out) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
    if (mapped == MAP_FAILED) return false;
    const char* data = static_cast<const char*>(mapped);
    volatile const void* found = memmem(data, size, "no such keyword", 15);
    (void)found;
    bool ok = write_all(out, data, size);
    munmap(mapped, size);
    return ok;
}

static bool by_copy_range(int in, size_t size, int out) {
    loff_t from = 0;
    loff_t to = 0;
    while (static_cast<size_t>(from) < size) {
        ssize_t done = copy_file_range(in, &from, out, &to, size - static_cast<size_t>(from), 0);
        if (done <= 0) return false;
    }
    return true;
}

static bool by_buffer(int in, size_t, int out) {
    std::vector<char> buffer(128 << 10);
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) return false;
        if (got == 0) return true;
        if (!write_all(out, buffer.data(), static_cast<size_t>(got))) return false;
    }
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    struct {
        const char* name;
        bool (*copy)(int, size_t, int);
    } methods[] = {{"write_from_mapping", by_mapping},
                   {"copy_file_range", by_copy_range},
                   {"read_write_buffer", by_buffer}};
    for (const auto& method : methods) {
        int in = open(argv[1], O_RDONLY);
        struct stat info {};
        if (in < 0 || fstat(in, &info) != 0) return 1;
        int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) return 1;
        double start = cpu_seconds();
        bool ok = method.copy(in, static_cast<size_t>(info.st_size), out);
        ok = close(out) == 0 && ok;
        double seconds = cpu_seconds() - start;
        close(in);
        unlink(argv[2]);
        if (!ok) return 1;
        std::printf("%s %.4f\n", method.name, seconds);
    }
    return 0;
}
