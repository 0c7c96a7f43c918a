// number-bookmarks: asks for a PDF file and three settings (or takes files and
// options as arguments), and writes a copy whose bookmark titles begin with
// their section numbers.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "front/command_run.h"
#include "front/dialogue_run.h"
#include "front/handler_state.h"

// The dialogue's exit statuses; a shell sees -1 as 255 and -2 as 254.
static int exit_status(run_status status) {
    switch (status) {
        case run_status::ok: return 0;
        case run_status::input_error:
        case run_status::output_error: return -1;
        case run_status::no_bookmarks:
        case run_status::refused: return -2;
        case run_status::out_of_memory:
        case run_status::no_first_item: return 1;
    }
    return 1;
}

int main(int argc, char** argv) {
    install_handlers();
#if defined(__GLIBC__)
    // Buffers of an object stream's size and more are mapped and given
    // back when freed: left to the heap, those the reading threads free stay
    // resident beside what the writing takes.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    int status = argc > 1 ? run_command_line(std::vector<std::string>(argv + 1, argv + argc))
                          : exit_status(run_dialogue(stdin, stdout));
    std::fflush(stdout);
    // Leaves without taking the run's tables apart one by one.
    ::_exit(status);
}
