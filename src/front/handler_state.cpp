#include "front/handler_state.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "front/dialogue_lines.h"
#include "reading/input_image.h"

namespace {
// Handlers can only read plain storage: the message and the path are copied
// into fixed buffers rather than kept as strings.
struct handler_state {
    char oom_message[4200] = "Error allocation input_pdf_buffer\n";
    int oom_fd = STDOUT_FILENO;
    const message_log* held = nullptr;
    char temporary_path[4096] = "";
    char cut_short_message[4200] = "";
    int cut_short_fd = STDERR_FILENO;
    int cut_short_status = 1;
};
handler_state state;
}  // namespace

void set_out_of_memory_message(const char* message, int fd) {
    std::snprintf(state.oom_message, sizeof state.oom_message, "%s", message);
    state.oom_fd = fd;
}

void set_cut_short_message(const char* message, int fd, int status) {
    std::snprintf(state.cut_short_message, sizeof state.cut_short_message, "%s", message);
    state.cut_short_fd = fd;
    state.cut_short_status = status;
}

void hold_lines_for_handlers(const message_log* log) { state.held = log; }

void note_temporary_output(const std::string& path) {
    std::snprintf(state.temporary_path, sizeof state.temporary_path, "%s", path.c_str());
}

static void drop_temporary() {
    if (state.temporary_path[0]) ::unlink(state.temporary_path);
}

static void write_all(int fd, const char* text, size_t size) {
    ssize_t ignored = ::write(fd, text, size);
    (void)ignored;
}

// Ends the process after the lines held back and `message`. Threads that
// end together tell it once: the first one tells it and ends the process,
// the others wait for that.
static void end_with(int fd, const char* message, int status) {
    static std::atomic_flag telling = ATOMIC_FLAG_INIT;
    while (telling.test_and_set()) ::pause();
    std::fflush(stdout);
    // A list being appended to when the run ended still holds its old events.
    if (state.held) {
        print_in_place_lines(*state.held, stdout);
        std::fflush(stdout);
    }
    write_all(fd, message, std::strlen(message));
    drop_temporary();
    ::_exit(status);
}

static void on_out_of_memory() { end_with(state.oom_fd, state.oom_message, 1); }

// A fault outside the input's mapping is no cut-short file: it takes its
// default action once the handler returns.
static void on_bus_error(int number, siginfo_t* info, void*) {
    if (!inside_mapped_image(info->si_addr)) {
        ::signal(number, SIG_DFL);
        return;
    }
    end_with(state.cut_short_fd, state.cut_short_message, state.cut_short_status);
}

static void on_signal(int number) {
    drop_temporary();
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void install_handlers() {
    std::set_new_handler(on_out_of_memory);
    ::signal(SIGPIPE, SIG_IGN);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, on_signal);
    struct sigaction bus {};
    bus.sa_sigaction = on_bus_error;
    bus.sa_flags = SA_SIGINFO;
    sigemptyset(&bus.sa_mask);
    sigaction(SIGBUS, &bus, nullptr);
}
