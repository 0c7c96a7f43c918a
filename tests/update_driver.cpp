// A test and benchmark driver for the update path, until the command line
// has its own options:
//   update-driver [--close] [--skip N] [--last N] [--copy] [--timing]
//                 [--lean | --general] IN OUT
// writes IN's bytes and the update to OUT; --copy copies the unchanged bytes
// with copy_file_range instead of writing them from the mapping; --timing
// prints how long the library's reading, the whole update and the writing
// took; --lean takes the lean path alone (status 4 where it declines) and
// --general the library's path alone, where the tool tries the one and then
// the other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "library/general_reader.h"
#include "output/copied_output.h"
#include "output/output_file.h"
#include "reading/input_image.h"
#include "update/update_job.h"

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long the library takes to open the file and walk its outline, the
// largest part of the update path's time.
static double reading_seconds(std::string_view image) {
    auto start = std::chrono::steady_clock::now();
    general_document_ptr document;
    outline_model model;
    message_log messages;
    read_general(image, &document, &model, &messages);
    return seconds_since(start);
}

// The device and inode of `path`; zeros when it cannot be read.
static void identity_of(const std::string& path, uint64_t* device, uint64_t* inode) {
    struct stat info {};
    bool found = ::stat(path.c_str(), &info) == 0;
    *device = found ? static_cast<uint64_t>(info.st_dev) : 0;
    *inode = found ? static_cast<uint64_t>(info.st_ino) : 0;
}

static bool copy_then_append(const std::string& in, const std::string& out, std::string_view image,
                             const std::string& appended) {
    output_file file;
    if (!open_output(out, &file)) return false;
    uint64_t device = 0, inode = 0;
    identity_of(in, &device, &inode);
    bool ok =
        write_copied_output(&file, in, device, inode, image, appended) && commit_output(&file);
    discard_output(&file);
    return ok;
}

static bool write_plan(const std::string& out, std::string_view image, std::string appended) {
    output_file file;
    if (!open_output(out, &file)) return false;
    output_plan plan;
    plan_image(&plan, 0, static_cast<int64_t>(image.size()));
    plan_bytes(&plan, std::move(appended));
    bool ok = write_output(&file, plan, image) && commit_output(&file);
    discard_output(&file);
    return ok;
}

int main(int argc, char** argv) {
    update_settings settings;
    settings.rules.last_decimal = 9999;
    bool copy = false, timing = false, lean = false, general = false;
    int at = 1;
    for (; at + 2 < argc; ++at) {
        if (std::strcmp(argv[at], "--close") == 0) {
            settings.rules.close_all = true;
        } else if (std::strcmp(argv[at], "--copy") == 0) {
            copy = true;
        } else if (std::strcmp(argv[at], "--timing") == 0) {
            timing = true;
        } else if (std::strcmp(argv[at], "--lean") == 0) {
            lean = true;
        } else if (std::strcmp(argv[at], "--general") == 0) {
            general = true;
        } else if (std::strcmp(argv[at], "--skip") == 0) {
            settings.rules.skip_count = std::atoi(argv[++at]);
        } else if (std::strcmp(argv[at], "--last") == 0) {
            settings.rules.last_decimal = std::atoi(argv[++at]);
        } else {
            break;
        }
    }
    if (at + 2 != argc) {
        std::fprintf(stderr,
                     "usage: update-driver [--close] [--skip N] [--last N] [--copy] [--timing] "
                     "[--lean | --general] IN OUT\n");
        return 2;
    }
    if (settings.rules.last_decimal == 0) settings.rules.last_decimal = 9999;
    input_image image;
    message_log log;
    if (load_image(argv[at], &image, &log) != run_status::ok) {
        std::fputs(log.text.c_str(), stderr);
        return 1;
    }
    double reading = timing ? reading_seconds(image_view(image)) : 0;
    auto start = std::chrono::steady_clock::now();
    update_run run;
    if (lean) {
        bool declined = false;
        std::string fault;
        run = run_lean_update(image_view(image), settings, &declined, &fault);
        if (declined) {
            std::printf("declined %s\n", fault.c_str());
            return 4;
        }
    } else {
        run = general ? run_general_update(image_view(image), settings)
                      : run_update(image_view(image), settings);
    }
    double updating = seconds_since(start);
    std::fputs(run.messages.c_str(), stderr);
    std::printf("status %d numbered %lld rewritten %lld signed %d\n",
                static_cast<int>(run.outcome.status), static_cast<long long>(run.outcome.numbered),
                static_cast<long long>(run.rewritten), run.outcome.is_signed ? 1 : 0);
    if (run.outcome.status != run_status::ok) return 3;
    start = std::chrono::steady_clock::now();
    bool ok = copy ? copy_then_append(argv[at], argv[at + 1], image_view(image), run.appended)
                   : write_plan(argv[at + 1], image_view(image), std::move(run.appended));
    if (timing) {
        std::printf("library read %.3f s; run_update %.3f s; writing %.3f s\n", reading, updating,
                    seconds_since(start));
    }
    return ok ? 0 : 1;
}
