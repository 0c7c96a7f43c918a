/*
 * Carries out a parsed command line file by file and turns the results into messages and an exit
 * status. run_command_line settles usage errors, help and the password file first, then gives each
 * file to check_one under --check or to run_one otherwise. Both load the file into an image, pass
 * it to the stage that does the work, release it and report from the result alone. A failure in
 * one file does not stop the ones after it. File names are put through shown_text before they are
 * printed, while the raw path is what gets opened.
 */
#include "front/command_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/shown_text.h"
#include "front/file_run.h"
#include "front/handler_state.h"
#include "front/output_name.h"
#include "front/password_input.h"

// Translates the options into the rules of the numbering stage; nothing here depends on the file,
// so each file of a run gets the same rules.
numbering_rules rules_for(const command_options& options) {
    numbering_rules rules;
    rules.skip_count = options.skip_count;
    rules.close_all = options.close_all;
    // A top-level number is never -1: no annexes.
    rules.last_decimal = options.annexes_after > 0 ? options.annexes_after : -1;
    rules.letters_past_z = true;
    rules.depth = options.depth;
    rules.from_level = options.from_level;
    rules.start = options.start;
    rules.final_dot = options.dot;
    rules.annex_word = options.annex_word;
    rules.unnumbered = options.unnumbered;
    rules.renumber = options.renumber;
    rules.strip = options.strip;
    // Either option turns this off: with --force old numbers are ignored, with --renumber they are
    // replaced.
    rules.count_old_numbers = !options.force && !options.renumber;
    rules.open_level = options.open_level;
    return rules;
}

// Flushing after each text keeps standard output and standard error in the order they were written
// when both go to one terminal.
static void say(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// `name` is printed as it comes, so callers pass the form that shown_text returned, not the raw
// path.
static void say_error(const std::string& name, const std::string& text) {
    say(stderr, "number-bookmarks: " + name + ": " + text + "\n");
}

// Shared by output_failure and cut_short_line, so the reader sees one wording whether the loss
// showed up in a failed write or while reading.
static const char* const cut_short_reason =
    "the file was cut short while it was being read; nothing was written";

// "1 bookmark", but "0 bookmarks" and "2 bookmarks".
static std::string bookmarks_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " bookmark" : " bookmarks");
}

// Picks the words by the step that failed. The first two cases are refusals rather than system
// errors, so their messages leave out the errno text.
static std::string output_failure(const file_result& r, const std::string& target) {
    const char* error = std::strerror(r.error_number);
    switch (r.failed_step) {
        case output_step::is_input: return "the output " + target + " is the input itself";
        case output_step::changed:
            return target + " changed while it was being numbered; it is left as it is";
        case output_step::create: return "cannot create " + target + ": " + error;
        case output_step::write:
            // Written from the input's mapping: the pages past its new end are gone.
            if (r.error_number == EFAULT) return cut_short_reason;
            break;
        case output_step::none: break;
    }
    return "cannot write " + target + ": " + error;
}

// Why the file was not numbered, in words.
static std::string failure_reason(const file_result& r, const std::string& target) {
    // `target` is used for output failures alone, which is why callers that have no output yet
    // pass "". With input_error, an error number of 0 means that no system error was recorded, and
    // strerror would give a misleading text for it.
    switch (r.outcome.status) {
        case run_status::input_error:
            return r.error_number != 0 ? std::strerror(r.error_number) : "cannot be read in full";
        case run_status::no_bookmarks: return "no bookmarks found";
        case run_status::refused:
            // The counts tell the user how sure the finding is, as in "already numbered (12 of 15
            // titles begin with a number)", and the message names the three options that get past
            // it.
            if (r.already_numbered) {
                return "already numbered (" + std::to_string(r.looking_numbered) + " of " +
                       std::to_string(r.outcome.numbered) +
                       " titles begin with a number); --renumber replaces the numbers, "
                       "--strip takes them away, --force numbers them again";
            }
            return r.outcome.reason.empty() ? "refused" : r.outcome.reason;
        case run_status::out_of_memory: return "out of memory";
        case run_status::no_first_item: return "the outline root names no first bookmark";
        case run_status::output_error:
        case run_status::ok: break;
    }
    return output_failure(r, target);
}

// Why the library could not open a file that is no PDF at all; "" for any
// other. Its warnings on such a file ("can't find PDF header") say no more.
static std::string not_pdf_reason(const file_result& r) {
    // The start of the file is consulted only once opening has failed. A file that lacks the
    // header but was opened all the same is therefore not reported here.
    if (!r.outcome.unopened) return "";
    if (r.start == file_start::empty) return "empty file";
    if (r.start == file_start::no_header)
        return "not a PDF (no %PDF- header in the first 1024 bytes)";
    return "";
}

// How many bookmarks took their printed numbers, and how many were left.
static std::string printed_summary(const file_result& r) {
    // Bookmarks that already had their printed number appear in neither figure. With 10 bookmarks,
    // 3 already right and 5 numbered, 10 - 3 - 5 gives "5 bookmarks numbered as printed, 2 left".
    int64_t as_printed = 0;
    for (const printed_bookmark& b : r.printed_found.bookmarks)
        as_printed += b.state == printed_state::already ? 1 : 0;
    auto total = static_cast<int64_t>(r.printed_found.bookmarks.size());
    int64_t left = total - as_printed - r.outcome.numbered;
    return bookmarks_text(r.outcome.numbered) + " numbered as printed, " + std::to_string(left) +
           " left";
}

// Which path numbered the file, and why the lean reader declined it where it did.
static std::string path_line(const file_result& r) {
    // A rewrite in place is tested first, as it is told by `path` and not by the `lean` flag. The
    // reason for declining may be null, and it is added only when there is one.
    if (r.path == number_path::in_place) return "in place";
    if (r.outcome.lean) return "lean update";
    std::string line = "library update";
    if (r.outcome.lean_declined)
        line += std::string(": the fast reader declined: ") + r.outcome.lean_declined;
    return line;
}

// The file that -i replaces: where a symbolic link points, so that the link
// stays a link.
static std::string replaced_file(const std::string& name) {
    // lstat looks at the link itself; stat would follow it and never report a link. realpath then
    // resolves a whole chain of links. If either call fails, the name is returned as given, and
    // the later steps meet the error themselves.
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    char resolved[PATH_MAX];
    return ::realpath(name.c_str(), resolved) ? std::string(resolved) : name;
}

// The last line of a run whose input another process cut short while it
// was read: the run cannot go on, as the pages past the file's new end are
// gone from under every stage that reads them.
static std::string cut_short_line(const std::string& name) {
    return "number-bookmarks: " + name + ": " + cut_short_reason + "\n";
}

// Numbers (or lists) one file; true when it was. Its name, and the
// output's, are shown as shown_text shows them.
static bool run_one(const command_options& options, const std::string& path) {
    // `name` is for messages and `path` for opening. They differ when the path holds control
    // bytes, so using `name` to open would look for another file.
    const std::string name = shown_text(path);
    std::string oom = "number-bookmarks: " + name + ": out of memory\n";
    // Both messages are built before loading starts and again for each file, so that they name the
    // right one and need no string building when memory has run out or the input has shrunk.
    set_out_of_memory_message(oom.c_str(), STDERR_FILENO);
    set_cut_short_message(cut_short_line(name).c_str(), STDERR_FILENO, 1);
    input_image image;
    message_log log;
    run_status loaded = load_image(path, &image, &log);
    // The empty result exists so that failure_reason can word a load failure in the same way as a
    // later one.
    if (loaded != run_status::ok) {
        file_result failed;
        failed.outcome.status = loaded;
        failed.error_number = image.error_number;
        say_error(name, failure_reason(failed, ""));
        return false;
    }
    file_request request;
    request.rules = rules_for(options);
    // -o applies to a single input, which check_combination has ensured, so two files cannot share
    // this target. It has also ruled out -o with -i, so the assignment for -i overrides nothing
    // the user named.
    request.target = options.output.empty() ? output_name_for(path) : options.output;
    request.replace_input = options.in_place;
    if (options.in_place) request.target = replaced_file(path);
    request.password = options.password;
    request.append = options.append;
    request.list = options.list;
    // --renumber and --strip deal with old numbers, --force overrides the check, and --list writes
    // nothing, so none of them needs the refusal.
    request.refuse_numbered =
        !options.force && !options.renumber && !options.list && !options.strip;
    request.as_printed = options.as_printed;
    file_result r;
    number_file(path, image, request, &r);
    // The image can go here because the reporting below reads `r`, `request` and `options`.
    release_image(&image);
    // --list shows why the lean reader declined; -v says which path ran at all.
    if (r.path_ran && (options.verbose || (options.list && r.outcome.lean_declined)))
        say_error(name, path_line(r));
    // Comes before the warnings are printed, so a file that is no PDF gets this one line and not
    // the library's complaints as well.
    std::string not_pdf = not_pdf_reason(r);
    if (!not_pdf.empty()) {
        say_error(name, not_pdf);
        return false;
    }
    // The in-place reader notes every UTF-16 title; they are numbered as UTF-16.
    for (const std::string& warning : r.outcome.warnings)
        if (warning != "found a Unicode string") say_error(name, "warning: " + warning);
    if (r.outcome.status != run_status::ok) {
        say_error(name, failure_reason(r, shown_text(request.target)));
        return false;
    }
    // The listing is what was asked for, so it is printed even with --quiet, whose test comes
    // further down. The name heads it only when several files would otherwise run together.
    if (options.list) {
        if (options.files.size() > 1) say(stdout, name + ":\n");
        say(stdout, r.listing);
        return true;
    }
    // Finding no printed number at all counts as a failure, and its message goes to standard error
    // before --quiet is looked at.
    if (r.printed == printed_outcome::none_found) {
        const as_printed_result& found = r.printed_found;
        say_error(name, "no printed number found" +
                            (found.text_available ? "" : " (" + found.text_reason + ")"));
        return false;
    }
    // From here on there are only success messages, so --quiet hides no failure.
    if (options.quiet) return true;
    if (r.printed == printed_outcome::already) {
        say(stdout, name + ": already as printed\n");
        return true;
    }
    // The default wording fits both kinds of appended update and is replaced below for a rewrite.
    std::string how = r.outcome.repaired
                          ? "update appended, listing the damaged input's objects anew"
                          : "update appended";
    // The sign picks the word and is dropped from the number: -120 reads "120 bytes smaller",
    // while 0 reads "0 bytes larger".
    if (r.path == number_path::in_place) {
        how = "rewritten in place, " + (r.size_change < 0
                                            ? std::to_string(-r.size_change) + " bytes smaller"
                                            : std::to_string(r.size_change) + " bytes larger");
    }
    // With -i the user sees the name they gave, not the file that a symbolic link led to.
    std::string target = options.in_place ? name : shown_text(request.target);
    std::string done = options.strip
                           ? "numbers taken from " + bookmarks_text(r.outcome.numbered) + " into "
                           : bookmarks_text(r.outcome.numbered) + " numbered into ";
    if (r.printed == printed_outcome::numbered) done = printed_summary(r) + ", into ";
    say(stdout, name + ": " + done + target + " (" + how + ")\n");
    return true;
}

// The message may quote arguments, so it is escaped. The line breaks are added afterwards, as
// shown_text would turn them into \x0A.
static void say_usage_error(const std::string& error) {
    say(stderr, "number-bookmarks: " + shown_text(error) + "\n" +
                    "Try 'number-bookmarks --help' for more information.\n");
}

// Reads --password-file's password, once, before the first file; false after
// the message.
static bool take_password_file(command_options* options) {
    // Standard input can be read through once, so it cannot supply both the password and a PDF.
    if (options->password_file == "-") {
        for (const std::string& name : options->files) {
            if (!is_standard_input(name)) continue;
            say_usage_error(name + " is standard input, which --password-file=- reads");
            return false;
        }
    }
    std::string error;
    if (!read_password(options->password_file, &options->password.text, &error)) {
        say(stderr, "number-bookmarks: " + shown_text(error) + "\n");
        return false;
    }
    // Set only after a successful read. From then on the password is treated like one from
    // --password, and the same one is tried on every file.
    options->password.given = true;
    return true;
}

// --check's statuses; the highest over the files wins.
enum check_status { check_agrees = 0, check_disagrees = 1, check_failed = 3 };

// Line breaks and tabs become spaces first; shown_text would otherwise write them as \x0A and the
// like, and a title split over two lines would be hard to read.
static std::string quoted(const std::string& text) {
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::string out = "\"";
    out += shown_text(flat);
    out += '"';
    return out;
}

// The line of a bookmark whose title disagrees with its heading; empty when it agrees.
static std::string disagreement(const std::string& name, const printed_bookmark& b) {
    // Two cases disagree: the heading prints a number the title does not have, or the title has
    // one and the heading prints none. Bookmarks left for another reason yield an empty line.
    // `page` counts from 0, so 4 is shown as "page 5".
    bool prints = b.state == printed_state::to_number;
    bool wrong_number =
        b.state == printed_state::left && b.why == printed_why::no_number && !b.old_number.empty();
    if (!prints && !wrong_number) return {};
    std::string line = name + ": page " + std::to_string(b.page + 1) + ": " + quoted(b.title) +
                       " begins with " +
                       (b.old_number.empty() ? "no number" : quoted(b.old_number));
    return line + "; its heading prints " + (prints ? quoted(b.number.text) : "none") + "\n";
}

// Checks one file's titles against their headings.
static check_status check_one(const command_options& options, const std::string& path) {
    const std::string name = shown_text(path);
    // The status given here is 3, not the 1 that run_one gives, because 1 would tell a script that
    // the titles were read and disagree.
    set_cut_short_message(cut_short_line(name).c_str(), STDERR_FILENO, check_failed);
    input_image image;
    message_log log;
    if (load_image(path, &image, &log) != run_status::ok) {
        file_result failed;
        failed.outcome.status = run_status::input_error;
        failed.error_number = image.error_number;
        say_error(name, failure_reason(failed, ""));
        return check_failed;
    }
    as_printed_request ask;
    ask.input_path = path;
    ask.image = image_view(image);
    ask.password = options.password;
    as_printed_result found = find_printed_numbers(ask);
    release_image(&image);
    // Without page text nothing was compared, so the file counts as failed and not as agreeing.
    if (found.status == run_status::ok && !found.text_available) {
        say_error(name, "page text unavailable: " + found.text_reason);
        return check_failed;
    }
    if (found.status != run_status::ok) {
        file_result failed;
        failed.outcome.status = found.status;
        failed.outcome.reason = found.reason;
        say_error(name, failure_reason(failed, ""));
        return check_failed;
    }
    // Lines are gathered and written in one piece with the summary. With --quiet they are dropped,
    // but the counting still decides the status.
    std::string lines;
    int64_t agree = 0, disagree = 0, not_found = 0;
    for (const printed_bookmark& b : found.bookmarks) {
        std::string line = disagreement(name, b);
        lines += line;
        disagree += line.empty() ? 0 : 1;
        agree += b.state == printed_state::already ? 1 : 0;
        // A bookmark can fall under none of the three counts, so they need not add up to the
        // number of bookmarks.
        not_found += b.why == printed_why::not_on_page ? 1 : 0;
    }
    if (!options.quiet) {
        say(stdout, lines + name + ": " + std::to_string(agree) + " agree, " +
                        std::to_string(disagree) + " disagree, " + std::to_string(not_found) +
                        " not found on their page\n");
    }
    // Titles not found on their page show in the summary but do not raise the status.
    return disagree > 0 ? check_disagrees : check_agrees;
}

// The result is the exit status: 2 for a command line or password file that cannot be used; 0, 1
// or 3 under --check; otherwise 0 if every file succeeded and 1 if not.
int run_command_line(const std::vector<std::string>& args) {
    command_options options;
    std::string error;
    if (!parse_command_line(args, &options, &error)) {
        say_usage_error(error);
        return 2;
    }
    if (options.help || options.version) {
        say(stdout, options.help ? help_text() : version_text());
        return 0;
    }
    // Tested before the password file is read, so nobody is asked for a password that the run
    // could not use.
    if ((options.as_printed || options.check) && !NB_HAS_PAGE_TEXT) {
        say(stderr, std::string("number-bookmarks: ") +
                        (options.check ? "--check" : "--as-printed") +
                        ": built without page text\n");
        return 2;
    }
    if (!options.password_file.empty() && !take_password_file(&options)) return 2;
    if (options.check) {
        // Every file is checked and the worst result kept: statuses 1, 3 and 0 give 3.
        int worst = check_agrees;
        for (const std::string& name : options.files)
            worst = std::max<int>(worst, check_one(options, name));
        return worst;
    }
    bool all_done = true;
    // run_one stands to the left of && so that it runs for each file; the other way round, the
    // first failure would skip all the rest.
    for (const std::string& name : options.files) all_done = run_one(options, name) && all_done;
    return all_done ? 0 : 1;
}
