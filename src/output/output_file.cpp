#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "output/ordered_slices.h"
#include "reading/input_image.h"

static std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

static std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The longest file name the directory takes.
static size_t name_max(const std::string& directory) {
    long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// "." + as much of the target's name as fits + ".XXXXXX": within the name
// limit whenever the target's own name is.
static std::string temporary_pattern(const std::string& directory, const std::string& base,
                                     size_t limit) {
    const std::string suffix = ".XXXXXX";
    size_t room = limit > suffix.size() + 2 ? limit - suffix.size() - 1 : 1;
    return directory + "/." + base.substr(0, room) + suffix;
}

bool open_output(const std::string& target, output_file* file) {
    std::string directory = directory_of(target);
    size_t limit = name_max(directory);
    if (base_of(target).size() > limit) return false;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        // An existing target must be a regular file the user may write.
        if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    }
    std::string pattern = temporary_pattern(directory, base_of(target), limit);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    file->target = target;
    file->temporary = name.data();
    file->fd = fd;
    if (::fchmod(fd, new_file_mode()) != 0) {
        discard_output(file);
        return false;
    }
    return true;
}

bool keep_attributes_of(const std::string& original, output_file* file) {
    struct stat info {};
    if (::stat(original.c_str(), &info) != 0) return false;
    // Only root may give a file away; the group alone may still be one of the user's.
    if (::fchown(file->fd, info.st_uid, info.st_gid) != 0) {
        int ignored = ::fchown(file->fd, static_cast<uid_t>(-1), info.st_gid);
        (void)ignored;
    }
    file->sync = true;
    return ::fchmod(file->fd, info.st_mode & 07777) == 0;
}

static bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(done));
    }
    return true;
}

// How much is written between giving back pages of the image.
constexpr int64_t release_stretch = 2 << 20;

// Where and from what the pieces are written.
namespace {
struct span_writer {
    int fd = -1;
    std::string_view image;
    const output_plan* plan = nullptr;
};
}  // namespace

// The section's slices: a quarter of a MiB or so each (several are made at once),
// ending where no rewritten object is cut, so that none is made twice.
static std::vector<byte_span> section_slices(const outline_section& section, int64_t length) {
    constexpr int64_t slice_size = 256 << 10;
    std::vector<byte_span> slices;
    for (int64_t from = 0; from < length;) {
        int64_t to = std::min(length, from + slice_size);
        if (to < length) to = section_slice_end(section, to - 1);
        slices.push_back({from, to});
        from = to;
    }
    return slices;
}

// The section is made a slice at a time on a few threads, each object once,
// and written in order.
static bool write_section_piece(const span_writer& w, const output_piece& piece) {
    std::vector<byte_span> slices = section_slices(w.plan->section, piece.length);
    const document_map* map = w.plan->section.map;
    auto make = [&](size_t k, std::string* out) {
        out->reserve(static_cast<size_t>(slices[k].end - slices[k].start) + 4096);
        piece_bytes(*w.plan, piece, w.image, slices[k].start, slices[k].end, out);
    };
    auto take = [&](size_t k, std::string_view bytes) {
        if (!write_all(w.fd, bytes)) return false;
        // What the slices have read of the outline region (titles, keys,
        // objects copied whole) is given back now and then.
        if (map && slices[k].start / release_stretch != slices[k].end / release_stretch)
            release_read_pages(w.image, map->outline_start, map->outline_end);
        return true;
    };
    return make_slices_in_order(slices.size(), slice_threads(slices.size()), make, take);
}

// Each span of the image is written straight from the mapping, whose pages
// outside the outline region the scan has mapped and kept. Copying the spans
// with copy_file_range instead measured the same within the noise on the
// benchmark's 512 MiB file (medians of alternating runs, two rounds: 243 and
// 300 ms for the copy, 270 and 272 ms from the mapping), so the simpler way
// stays; bench/span-copy.sh times the copy methods alone.
static bool write_image_piece(const span_writer& w, const output_piece& piece) {
    return write_all(w.fd, piece_text(piece, w.image));
}

// The stretches of a patched piece: those without a patch long enough to be
// a write of their own are `direct`, the rest slices of a quarter of a MiB at most.
namespace {
struct patched_stretch {
    byte_span span;
    bool direct = false;
};
}  // namespace

static std::vector<patched_stretch> patched_stretches(const span_writer& w,
                                                      const output_piece& piece) {
    constexpr int64_t slice_size = 256 << 10;
    constexpr int64_t direct = 1 << 16;
    std::vector<patched_stretch> stretches;
    for (int64_t from = 0; from < piece.length;) {
        int64_t patched = next_patched_byte(*w.plan, piece, w.image, from, piece.length);
        if (patched - from >= direct) {
            stretches.push_back({{from, patched}, true});
            from = patched;
            continue;
        }
        int64_t to = std::min(piece.length, from + slice_size);
        stretches.push_back({{from, to}, false});
        from = to;
    }
    return stretches;
}

// Stretches without a patch are written straight from the mapping; the rest,
// such as a cross-reference table, is made a slice at a time on a few threads.
static bool write_patched_piece(const span_writer& w, const output_piece& piece) {
    std::vector<patched_stretch> stretches = patched_stretches(w, piece);
    std::string_view text = piece_text(piece, w.image);
    auto make = [&](size_t k, std::string* out) {
        const patched_stretch& stretch = stretches[k];
        if (!stretch.direct)
            piece_bytes(*w.plan, piece, w.image, stretch.span.start, stretch.span.end, out);
    };
    auto take = [&](size_t k, std::string_view bytes) {
        const patched_stretch& stretch = stretches[k];
        if (!stretch.direct) return write_all(w.fd, bytes);
        return write_all(w.fd,
                         text.substr(static_cast<size_t>(stretch.span.start),
                                     static_cast<size_t>(stretch.span.end - stretch.span.start)));
    };
    return make_slices_in_order(stretches.size(), slice_threads(stretches.size()), make, take);
}

bool write_output(output_file* file, const output_plan& plan, std::string_view image) {
    span_writer w{file->fd, image, &plan};
    for (const output_piece& piece : plan.pieces) {
        bool written = piece.section   ? write_section_piece(w, piece)
                       : piece.patched ? write_patched_piece(w, piece)
                                       : write_image_piece(w, piece);
        if (!written) return false;
    }
    // Written with write(2), so there is no user-space buffer to flush; a
    // failed close can still report a lost write.
    bool ok = !file->sync || ::fsync(file->fd) == 0;
    ok = ::close(file->fd) == 0 && ok;
    file->fd = -1;
    return ok;
}

bool commit_output(output_file* file) {
    if (::rename(file->temporary.c_str(), file->target.c_str()) != 0) return false;
    file->temporary.clear();
    return true;
}

void discard_output(output_file* file) {
    if (file->fd >= 0) ::close(file->fd);
    file->fd = -1;
    if (!file->temporary.empty()) ::unlink(file->temporary.c_str());
    file->temporary.clear();
}

bool is_same_file(const std::string& name, uint64_t device, uint64_t inode) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return false;
    return static_cast<uint64_t>(info.st_dev) == device &&
           static_cast<uint64_t>(info.st_ino) == inode;
}
