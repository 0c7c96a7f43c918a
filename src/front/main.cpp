// number-bookmarks: asks for a PDF file and three settings (or takes files and
// options as arguments), and writes a copy whose bookmark titles begin with
// their section numbers.
#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "front/command_line.h"
#include "front/dialogue.h"
#include "front/file_run.h"
#include "front/job.h"
#include "front/output_name.h"
#include "front/signature_check.h"
#include "output/output_file.h"
#include "reading/input_image.h"
#include "update/update_job.h"

namespace {
// What the out-of-memory and signal handlers need; main sets them as the run
// goes on. Nothing else in the tool keeps state outside its arguments but
// input_image, which records the one mapping whose pages may be given back.
// Worded as the dialogue has always printed it, and pinned by its tests: meant.
const char* oom_message = "Error allocation input_pdf_buffer\n";
int oom_fd = STDOUT_FILENO;  // the command line tells of it on standard error
char oom_text[4200] = "";
char temporary_path[4096] = "";
}  // namespace

static void drop_temporary() {
    if (temporary_path[0]) ::unlink(temporary_path);
}

static void on_out_of_memory() {
    std::fflush(stdout);
    ssize_t ignored = ::write(oom_fd, oom_message, std::strlen(oom_message));
    (void)ignored;
    drop_temporary();
    ::_exit(1);
}

static void on_signal(int number) {
    drop_temporary();
    ::signal(number, SIG_DFL);
    ::raise(number);
}

static void install_handlers() {
    std::set_new_handler(on_out_of_memory);
    ::signal(SIGPIPE, SIG_IGN);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, on_signal);
}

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

static void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Opens the temporary output, writes the layout and renames it into place.
static run_status write_result(const std::string& name, const input_image& image, prepared_job* job,
                               message_log* log) {
    output_file file;
    if (is_same_file(name, image.device, image.inode) || !open_output(name, &file)) {
        log_message(log, "Error opening output file %s\n", name.c_str());
        return run_status::output_error;
    }
    std::snprintf(temporary_path, sizeof temporary_path, "%s", file.temporary.c_str());
    oom_message = "Error allocating bookmark_buffer\n";
    output_plan plan;
    run_status status = assemble_job(image_view(image), job, &plan, log);
    if (status == run_status::ok) status = verify_job(image_view(image), *job, plan, log);
    if (status == run_status::ok) {
        // The target is checked again just before it is replaced.
        bool written = write_output(&file, plan, image_view(image)) &&
                       !is_same_file(name, image.device, image.inode) && commit_output(&file);
        if (!written) {
            log_message(log, "Error writing output file %s\n", name.c_str());
            status = run_status::output_error;
        }
    }
    discard_output(&file);
    temporary_path[0] = '\0';
    return status;
}

static run_status run(message_log* log) {
    say("number-bookmarks: writes each bookmark's section number into its title\n");
    say("Numbers 1, 1.2, 1.2.3 and annexes A, A.1, B; the rest of the file keeps its bytes\n");
    say("Name of .pdf file: ");
    std::string name;
    if (!read_name_line(stdin, &name)) {
        say("File name too short\n");
        return run_status::ok;
    }
    std::string output = output_name_for(name);
    log_message(log, "Output file name is %s\n", output.c_str());
    input_image image;
    run_status status = load_image(name, &image, log);
    if (status != run_status::ok) return status;
    run_settings settings = ask_settings(stdin, stdout);
    oom_message = "Error allocating a pdf_object\n";
    // The records and tables live until the process ends; main leaves
    // without taking a million records apart one by one.
    auto* job = new prepared_job;
    std::future<byte_scan> scan = start_signature_scan(image_view(image));
    status = prepare_job(image_view(image), settings, job, log);
    // Hints on standard error, so that the dialogue's own output stays as it is.
    if (status == run_status::ok && has_signature(image_view(image), scan.get())) {
        std::fprintf(stderr,
                     "WARNING: %s is signed: rewriting it in place means its signature "
                     "will no longer verify; number-bookmarks --append %s keeps it\n",
                     name.c_str(), name.c_str());
    }
    if (status == run_status::ok) status = write_result(output, image, job, log);
    if (status == run_status::no_bookmarks && general_reader_finds_outline(image_view(image))) {
        std::fprintf(stderr,
                     "number-bookmarks %s numbers this file's bookmarks by appending "
                     "an update\n",
                     name.c_str());
    }
    return status;
}

static void say_error(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The command line: every file tried in turn. 0 when each was numbered (or
// listed), 1 when any was not, 2 for a usage error; never 255, which would
// stop xargs.
static int run_command_line(int argc, char** argv) {
    command_options options;
    std::string error;
    if (!parse_command_line(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        say_error("number-bookmarks: " + error + "\n" +
                  "Try 'number-bookmarks --help' for more information.\n");
        return 2;
    }
    if (options.help || options.version) {
        say(options.help ? help_text() : version_text());
        return 0;
    }
    oom_fd = STDERR_FILENO;
    file_hooks hooks;
    hooks.temporary_path = temporary_path;
    hooks.temporary_size = sizeof temporary_path;
    bool all_done = true;
    for (const std::string& name : options.files) {
        std::snprintf(oom_text, sizeof oom_text, "number-bookmarks: %s: out of memory\n",
                      name.c_str());
        oom_message = oom_text;
        file_report report = run_file(options, name, hooks);
        say(report.out);
        say_error(report.err);
        all_done = all_done && report.done;
    }
    return all_done ? 0 : 1;
}

int main(int argc, char** argv) {
    install_handlers();
    if (argc > 1) {
        int status = run_command_line(argc, argv);
        std::fflush(stdout);
        ::_exit(status);
    }
    message_log log;
    log.echo = stdout;
    int status = exit_status(run(&log));
    std::fflush(stdout);
    ::_exit(status);
}
