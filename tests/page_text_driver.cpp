// Runs the page-text client from a program of its own, so that the tests can
// copy it into a scratch directory beside a helper that fails, hangs or is
// missing (the client looks for the helper beside the running program).
//
//   page-text-driver ask SECONDS FILE [PAGE...]   prints "ok PAGE_COUNT" or the reason
//   page-text-driver replay DIR...                reads every page of every file in
//                                                 the directories; fails when the helper
//                                                 crashes or answers out of bounds
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "printed/page_text_client.h"

namespace {

int ask(int argc, char** argv) {
    page_text_request request;
    request.seconds = std::stod(argv[2]);
    request.input_path = argv[3];
    for (int i = 4; i < argc; ++i) request.pages.push_back(std::stoi(argv[i]));
    const page_text_reply reply = read_page_text(request);
    if (reply.ok) {
        std::printf("ok %d\n", reply.page_count);
    } else {
        std::printf("%s\n", reply.reason.c_str());
    }
    return 0;
}

// A kept fuzz input begins with the settings' bytes before the file.
std::string pdf_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t header = bytes.find("%PDF");
    return header != std::string::npos && header <= 3 ? bytes.substr(header) : bytes;
}

// A file poppler cannot read is fine; a helper that dies or answers out of
// bounds is not.
bool replay_file(const std::filesystem::path& path, const std::string& scratch) {
    std::ofstream(scratch, std::ios::binary) << pdf_bytes(path);
    page_text_request request;
    request.input_path = scratch;
    request.seconds = 60;
    page_text_reply reply = read_page_text(request);
    if (reply.ok) {
        for (int32_t page = 0; page < reply.page_count && page < 64; ++page) {
            request.pages.push_back(page);
        }
        request.titles = {"Title", "\xff\xfe broken UTF-8"};
        reply = read_page_text(request);
    }
    const bool expected = reply.ok ||
                          reply.reason == "page-text helper failed: the file could not be read" ||
                          reply.reason == "page-text helper failed: password needed";
    if (!expected) std::fprintf(stderr, "%s: %s\n", path.c_str(), reply.reason.c_str());
    return expected;
}

int replay(int argc, char** argv) {
    const std::string scratch = (std::filesystem::temp_directory_path() /
                                 ("page-text-replay-" + std::to_string(getpid()) + ".pdf"))
                                    .string();
    size_t count = 0, failures = 0;
    for (int i = 2; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            ++count;
            if (!replay_file(entry.path(), scratch)) ++failures;
        }
    }
    std::filesystem::remove(scratch);
    std::printf("replayed %zu inputs, %zu failed\n", count, failures);
    return count > 0 && failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ask" && argc >= 4) return ask(argc, argv);
    if (mode == "replay" && argc >= 3) return replay(argc, argv);
    std::fprintf(stderr, "usage: page-text-driver ask SECONDS FILE [PAGE...] | replay DIR...\n");
    return 2;
}
