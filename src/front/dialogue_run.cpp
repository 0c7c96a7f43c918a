#include "front/dialogue_run.h"

#include <unistd.h>

#include <string>

#include "front/dialogue.h"
#include "front/dialogue_lines.h"
#include "front/file_run.h"
#include "front/handler_state.h"
#include "front/output_name.h"

namespace {
struct console {
    std::FILE* out = nullptr;
};
}  // namespace

// Flushed after each piece because a prompt such as "Name of .pdf file: " has no line end and
// could otherwise stay in the buffer while the run waits for input.
static void say(const console& c, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), c.out);
    std::fflush(c.out);
}

// The line that ends a run whose output could not be written.
static std::string output_failure_line(const file_result& r, const std::string& target) {
    if (r.failed_step == output_step::write) return "Error writing output file " + target + "\n";
    return "Error opening output file " + target + "\n";
}

// Neither reader finds an outline: the in-place reader none, and the
// library none or no file it can open at all (an empty file, one that is
// no PDF). The dialogue has always ended so, without the library's words.
static bool no_outline_found(const file_result& r) {
    return r.in_place_found_none &&
           (r.outcome.status == run_status::no_bookmarks || r.outcome.unopened);
}

// The lines of the update path, from "Parsing input file" to the end, told
// from its outcome; the steps it shares with the in-place path are worded
// as that path's.
static void tell_update(const console& c, const file_result& r, const std::string& name,
                        const std::string& target) {
    say(c, step_line(run_step::parsing));
    if (no_outline_found(r)) return say(c, step_line(run_step::found_none));
    for (const std::string& warning : r.outcome.warnings)
        say(c, std::string(warning_head) + warning + "\n");
    if (r.outcome.status == run_status::no_bookmarks)
        return say(c, step_line(run_step::found_none));
    if (r.outcome.needs_password) {
        return say(c,
                   "Error - the file is encrypted and needs a password to open; number it "
                   "with: number-bookmarks --password-file=FILE " +
                       name + "\n");
    }
    if (r.outcome.status == run_status::refused)
        return say(c, std::string(refusal_head) + r.outcome.reason + "\n");
    if (r.outcome.status == run_status::out_of_memory)
        return say(c, "Error allocating a pdf_object\n");
    say(c, step_line(run_step::updating_tree));
    say(c, step_line(run_step::tree_built));
    if (r.outcome.status == run_status::output_error && r.failed_step != output_step::write)
        return say(c, output_failure_line(r, target));
    say(c, "Appending bookmark update\n");
    say(c, "New bookmark update is " + std::to_string(r.size_change) + " bytes\n");
    if (r.outcome.status == run_status::output_error) return say(c, output_failure_line(r, target));
    say(c, step_line(run_step::updating_xrefs));
}

// The in-place stages' lines, from what they reported, held until the path
// was known.
static void tell_in_place(const console& c, const file_result& r, const std::string& target) {
    print_in_place_lines(r.in_place_log, c.out);
    std::fflush(c.out);
    if (r.outcome.status == run_status::output_error) say(c, output_failure_line(r, target));
}

run_status run_dialogue(std::FILE* in, std::FILE* out) {
    console c{out};
    say(c, "number-bookmarks: writes each bookmark's section number into its title\n");
    say(c, "Numbers 1, 1.2, 1.2.3 and annexes A, A.1, B; the rest of the file keeps its bytes\n");
    say(c, "Name of .pdf file: ");
    std::string name;
    if (!read_name_line(in, &name)) {
        say(c, "File name too short\n");
        return run_status::ok;
    }
    file_request request;
    request.target = output_name_for(name);
    say(c, "Output file name is " + request.target + "\n");
    message_log log;
    log.echo = out;
    input_image image;
    run_status status = load_image(name, &image, &log);
    if (status != run_status::ok) return status;
    request.rules = dialogue_rules(ask_settings(in, out));
    set_out_of_memory_message("Error allocating a pdf_object\n", STDOUT_FILENO);
    // Status 255 (-1): the input could not be read.
    set_cut_short_message("Error reading entire PDF file: it was cut short while being read\n",
                          STDOUT_FILENO, 255);
    file_result result;
    hold_lines_for_handlers(&result.in_place_log);
    number_file(name, image, request, &result);
    hold_lines_for_handlers(nullptr);
    if (result.path == number_path::in_place) {
        tell_in_place(c, result, request.target);
    } else {
        tell_update(c, result, name, request.target);
    }
    release_image(&image);
    return no_outline_found(result) ? run_status::no_bookmarks : result.outcome.status;
}
