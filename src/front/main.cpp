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
    // The heaps keep what is freed, and a little free room at their tops,
    // rather than giving pages back and faulting them in again: the threads
    // free and take blocks of some hundred kilobytes in turn, and a fresh
    // page costs more than the work done in it. Only blocks of a megabyte
    // and more are mapped apart. (A big outline's walk gives its pages back,
    // and maps smaller blocks apart from then on.)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TOP_PAD, 2 << 20);
#endif
    int status = argc > 1 ? run_command_line(std::vector<std::string>(argv + 1, argv + argc))
                          : exit_status(run_dialogue(stdin, stdout));
    std::fflush(stdout);
    // Leaves without taking the run's tables apart one by one.
    ::_exit(status);
}
