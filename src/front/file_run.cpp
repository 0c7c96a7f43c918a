#include "front/file_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "front/job.h"
#include "front/outline_listing.h"
#include "front/output_name.h"
#include "front/signature_check.h"
#include "numbering/number_outline.h"
#include "numbering/numbered_titles.h"
#include "output/copied_output.h"
#include "output/output_file.h"
#include "reading/input_image.h"
#include "update/update_job.h"

namespace {
// What one file's run has found so far.
struct file_state {
    const command_options* options = nullptr;
    std::string name;
    std::string_view image;
    const input_image* loaded = nullptr;
    file_hooks hooks;
    message_log log;
    file_report report;
};
}  // namespace

number_path choose_path(bool append, bool is_signed, run_status in_place_read) {
    if (append || is_signed || in_place_read != run_status::ok) return number_path::update;
    return number_path::in_place;
}

numbering_rules rules_for(const command_options& options) {
    numbering_rules rules;
    rules.skip_count = options.skip_count;
    rules.close_all = options.close_all;
    // A top-level number is never -1: no annexes.
    rules.last_decimal = options.annexes_after > 0 ? options.annexes_after : -1;
    rules.letters_past_z = true;
    rules.depth = options.depth;
    rules.start = options.start;
    rules.final_dot = options.dot;
    rules.annex_word = options.annex_word;
    rules.unnumbered = options.unnumbered;
    rules.renumber = options.renumber;
    rules.count_old_numbers = !options.force && !options.renumber;
    rules.open_level = options.open_level;
    return rules;
}

static void say_error(file_state* s, const std::string& reason) {
    s->report.err += "number-bookmarks: " + s->name + ": " + reason + "\n";
}

// The text of the last log line that begins with `head`, without it.
static std::string last_line_after(const std::string& log, const std::string& head) {
    std::string found;
    size_t at = 0;
    while ((at = log.find(head, at)) != std::string::npos) {
        if (at == 0 || log[at - 1] == '\n') {
            size_t end = log.find('\n', at);
            found = log.substr(at + head.size(),
                               end == std::string::npos ? end : end - at - head.size());
        }
        at += head.size();
    }
    return found;
}

// The reason, in words, that a stage ended with `status`.
static std::string failure_reason(run_status status, const std::string& log) {
    switch (status) {
        case run_status::input_error: {
            std::string errno_text = last_line_after(log, "Error opening file ");
            size_t at = errno_text.rfind("errno=");
            if (at == std::string::npos) return "cannot be read in full";
            int number = 0;
            const char* end = errno_text.c_str() + errno_text.size();
            auto parsed = std::from_chars(errno_text.c_str() + at + 6, end, number);
            return parsed.ec == std::errc() ? std::strerror(number) : "cannot be opened";
        }
        case run_status::no_bookmarks: return "no bookmarks found";
        case run_status::refused: {
            std::string reason = last_line_after(log, "Error - ");
            return reason.empty() ? "refused" : reason;
        }
        case run_status::out_of_memory: return "out of memory";
        case run_status::no_first_item: return "the outline root names no first bookmark";
        case run_status::output_error:
        case run_status::ok: break;
    }
    return "cannot be written";
}

// The log's warnings, each as a line of its own on standard error.
static void pass_warnings(file_state* s) {
    const std::string& log = s->log.text;
    const std::string head = "WARNING: ";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        if (at != 0 && log[at - 1] != '\n') continue;
        size_t end = log.find('\n', at);
        std::string text =
            log.substr(at + head.size(), end == std::string::npos ? end : end - at - head.size());
        // The in-place reader notes every UTF-16 title; they are numbered as UTF-16.
        if (text != "found a Unicode string") say_error(s, "warning: " + text);
    }
}

static std::string output_name(const file_state& s) {
    return s.options->output.empty() ? output_name_for(s.name) : s.options->output;
}

// Writes `plan` to `target` through a temporary file; false after its message.
// Writes `plan`, or where there is none the input copied by the kernel and
// then `appended`, to a temporary file renamed to `target`.
static bool write_result(file_state* s, const std::string& target, const output_plan* plan,
                         std::string_view appended) {
    const input_image& image = *s->loaded;
    if (is_same_file(target, image.device, image.inode)) {
        say_error(s, "the output " + target + " is the input itself");
        return false;
    }
    output_file file;
    errno = 0;
    if (!open_output(target, &file)) {
        // An existing target that is no regular file is refused before any call sets errno.
        struct stat info {};
        int error = errno;
        if (error == 0)
            error = ::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        say_error(s, "cannot create " + target + ": " + std::strerror(error));
        return false;
    }
    if (s->hooks.temporary_path) {
        std::snprintf(s->hooks.temporary_path, s->hooks.temporary_size, "%s",
                      file.temporary.c_str());
    }
    bool written =
        plan ? write_output(&file, *plan, s->image)
             : write_copied_output(&file, s->name, image.device, image.inode, s->image, appended);
    int error = errno;
    written = written && !is_same_file(target, image.device, image.inode);
    if (written && !commit_output(&file)) {
        written = false;
        error = errno;
    }
    if (!written) say_error(s, "cannot write " + target + ": " + std::strerror(error));
    discard_output(&file);
    if (s->hooks.temporary_path) s->hooks.temporary_path[0] = '\0';
    return written;
}

static std::string bookmarks_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " bookmark" : " bookmarks");
}

static void say_numbered(file_state* s, int64_t numbered, const std::string& target,
                         const std::string& how) {
    if (s->options->quiet) return;
    s->report.out +=
        s->name + ": " + bookmarks_text(numbered) + " numbered into " + target + " (" + how + ")\n";
}

static bool refuse_numbered(file_state* s, const numbering& numbers) {
    if (s->options->force || s->options->renumber || s->options->list) return false;
    old_numbers counts{numbers.numbered, numbers.looking_numbered};
    if (!looks_numbered(counts)) return false;
    say_error(s, "already numbered (" + std::to_string(numbers.looking_numbered) + " of " +
                     std::to_string(numbers.numbered) +
                     " titles begin with a number); --renumber replaces the numbers, "
                     "--force numbers them again");
    return true;
}

// The counts the items will carry, as the in-place writer writes them.
static std::vector<int64_t> written_counts(const outline_model& model, const numbering& numbers) {
    std::vector<int64_t> counts;
    counts.reserve(model.items.size());
    for (size_t i = 0; i < model.items.size(); ++i)
        counts.push_back(written_count(numbers, i, item_count(model, model.items[i])));
    return counts;
}

// The --list preview; several listings are told apart by their files' names.
static void list_numbered(file_state* s, const outline_model& model, const numbering& numbers) {
    if (s->options->files.size() > 1) s->report.out += s->name + ":\n";
    s->report.out += list_outline(model, s->image, numbers, written_counts(model, numbers));
    s->report.done = true;
}

static void run_update_path(file_state* s) {
    update_settings settings;
    settings.rules = rules_for(*s->options);
    update_run outcome = run_update(s->image, settings);
    s->log.text += outcome.messages;
    pass_warnings(s);
    if (outcome.status != run_status::ok)
        return say_error(s, failure_reason(outcome.status, s->log.text));
    if (refuse_numbered(s, outcome.numbers)) return;
    if (s->options->list) return list_numbered(s, outcome.model, outcome.numbers);
    std::string target = output_name(*s);
    if (!write_result(s, target, nullptr, outcome.appended)) return;
    s->report.done = true;
    say_numbered(s, outcome.numbered, target, "update appended");
}

// The in-place path, on an outline the in-place reader has read. False when
// the rewrite is refused, so that the update path may take the file.
static bool run_in_place(file_state* s, prepared_job* job) {
    const command_options& options = *s->options;
    run_status status =
        number_outline(job->outline.model, rules_for(options), &job->numbers, &s->log, s->image);
    if (status != run_status::ok) {
        pass_warnings(s);
        say_error(s, failure_reason(status, s->log.text));
        return true;
    }
    if (refuse_numbered(s, job->numbers)) return true;
    if (options.list) {
        pass_warnings(s);
        list_numbered(s, job->outline.model, job->numbers);
        return true;
    }
    output_plan plan;
    status = assemble_job(s->image, job, &plan, &s->log);
    // Read back as a reader will read it before anything is written; an
    // output that would mislead one leaves the file to the update path.
    if (status == run_status::ok) status = verify_job(s->image, *job, plan, &s->log);
    if (status == run_status::refused) return false;
    pass_warnings(s);
    if (status != run_status::ok) {
        say_error(s, failure_reason(status, s->log.text));
        return true;
    }
    std::string target = output_name(*s);
    if (!write_result(s, target, &plan, "")) return true;
    int64_t size = 0;
    for (const output_piece& piece : plan.pieces) size += piece.length;
    int64_t delta = size - static_cast<int64_t>(s->image.size());
    std::string change = delta < 0 ? std::to_string(-delta) + " bytes smaller"
                                   : std::to_string(delta) + " bytes larger";
    s->report.done = true;
    say_numbered(s, job->numbers.numbered, target, "rewritten in place, " + change);
    return true;
}

static void run_loaded(file_state* s) {
    std::future<byte_scan> scan = start_signature_scan(s->image);
    auto job = std::make_unique<prepared_job>();
    run_status read = run_status::refused;
    if (!s->options->append) read = read_job_outline(s->image, job.get(), &s->log);
    // A signed file is never rewritten in place: what the reader made of it is dropped.
    bool is_signed = has_signature(s->image, scan.get());
    if (is_signed) {
        read = run_status::refused;
        s->log.text.clear();
    }
    // A file the in-place reader finds no outline in goes to the general
    // reader, which says why it has none or cannot open it (a password).
    if (read == run_status::out_of_memory || read == run_status::input_error) {
        pass_warnings(s);
        return say_error(s, failure_reason(read, s->log.text));
    }
    if (choose_path(s->options->append, is_signed, read) == number_path::in_place &&
        run_in_place(s, job.get()))
        return;
    // What the in-place reader said about a file it leaves to the other path is no concern here.
    s->log.text.clear();
    run_update_path(s);
}

file_report run_file(const command_options& options, const std::string& name,
                     const file_hooks& hooks) {
    file_state s;
    s.options = &options;
    s.name = name;
    s.hooks = hooks;
    input_image image;
    run_status status = load_image(name, &image, &s.log);
    if (status != run_status::ok) {
        say_error(&s, failure_reason(status, s.log.text));
        return s.report;
    }
    s.image = image_view(image);
    s.loaded = &image;
    run_loaded(&s);
    release_image(&image);
    return s.report;
}
