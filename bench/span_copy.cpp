// Times one way of copying a file into an output, as the tool can copy the
// unchanged spans of its input: write(2) from a mapping whose pages are
// mapped already (as the scan leaves them), write(2) from a mapping not yet
// paged in, copy_file_range inside the kernel, or read(2) and write(2)
// through a small buffer, as cat does. Prints the wall seconds of the copy
// alone; bench/span-copy.sh runs the methods in turn and takes medians.
//   span-copy FILE OUT METHOD
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static double wall_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

// From a mapping: `mapped` pages it in first, outside the time taken.
static bool by_mapping(int in, size_t size, int out, bool mapped, double* seconds) {
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (mapped ? MAP_POPULATE : 0), in, 0);
    if (mapping == MAP_FAILED) return false;
    double start = wall_seconds();
    bool ok = write_all(out, static_cast<const char*>(mapping), size);
    *seconds = wall_seconds() - start;
    munmap(mapping, size);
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
    if (argc != 4) return 2;
    std::string method = argv[3];
    int in = open(argv[1], O_RDONLY);
    struct stat info {};
    if (in < 0 || fstat(in, &info) != 0) return 1;
    auto size = static_cast<size_t>(info.st_size);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 1;
    double seconds = 0;
    bool ok = false;
    if (method == "write_from_mapped_pages" || method == "write_from_unmapped_pages") {
        ok = by_mapping(in, size, out, method == "write_from_mapped_pages", &seconds);
    } else {
        double start = wall_seconds();
        ok = method == "copy_file_range" ? by_copy_range(in, size, out) : by_buffer(in, size, out);
        seconds = wall_seconds() - start;
    }
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) return 1;
    std::printf("%s %.4f\n", method.c_str(), seconds);
    return 0;
}
