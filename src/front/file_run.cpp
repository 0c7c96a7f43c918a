#include "front/file_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <future>
#include <memory>
#include <unordered_map>

#include "front/handler_state.h"
#include "front/in_place_job.h"
#include "front/outline_listing.h"
#include "numbering/number_outline.h"
#include "numbering/numbered_titles.h"
#include "output/copied_output.h"
#include "output/output_file.h"
#include "reading/pdf_header.h"
#include "update/signature_check.h"
#include "update/update_job.h"

namespace {
// One file's run: what it was given and what it has found so far.
struct file_job {
    const std::string* name = nullptr;
    const input_image* loaded = nullptr;
    std::string_view image;
    const file_request* request = nullptr;
    const numbering_rules* rules = nullptr;  // the request's, or with the printed numbers
    file_result* result = nullptr;
    const std::unordered_map<int64_t, std::string>* notes = nullptr;  // --list's, by item
};
}  // namespace

number_path choose_path(bool append, bool is_signed, run_status in_place_read) {
    if (append || is_signed || in_place_read != run_status::ok) return number_path::update;
    return number_path::in_place;
}

static void fail_output(file_job* j, output_step step, int error) {
    j->result->outcome.status = run_status::output_error;
    j->result->failed_step = step;
    j->result->error_number = error;
}

// Opens the temporary output beside the target; false, with the failure in
// the result, when the target is the input itself or cannot be created.
static bool open_result(file_job* j, output_file* file) {
    const std::string& target = j->request->target;
    bool replace = j->request->replace_input;
    if (is_same_file(target, j->loaded->device, j->loaded->inode) != replace) {
        fail_output(j, replace ? output_step::changed : output_step::is_input, 0);
        return false;
    }
    errno = 0;
    if (!open_output(target, file)) {
        // An existing target that is no regular file is refused before any call sets errno.
        struct stat info {};
        int error = errno;
        if (error == 0)
            error = ::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        fail_output(j, output_step::create, error);
        return false;
    }
    note_temporary_output(file->temporary);
    if (replace && !keep_attributes_of(target, file)) {
        fail_output(j, output_step::create, errno);
        return false;
    }
    return true;
}

// Writes `plan`, or where there is none the input copied by the kernel and
// then `appended`, to the open temporary file, and renames it to the target.
static bool commit_result(file_job* j, output_file* file, bool written, int error);

static bool finish_result(file_job* j, output_file* file, const output_plan* plan,
                          std::string_view appended) {
    const input_image& loaded = *j->loaded;
    bool written =
        plan ? write_output(file, *plan, j->image)
             : write_copied_output(file, *j->name, loaded.device, loaded.inode, j->image, appended);
    return commit_result(j, file, written, errno);
}

// Renames the written temporary file (`written` false, with the write's
// `error`, when it failed) to the target.
static bool commit_result(file_job* j, output_file* file, bool written, int error) {
    const input_image& loaded = *j->loaded;
    // The target is checked again just before it is replaced.
    bool same = is_same_file(j->request->target, loaded.device, loaded.inode);
    if (written && same != j->request->replace_input) {
        fail_output(j, same ? output_step::is_input : output_step::changed, 0);
        return false;
    }
    if (written && !commit_output(file)) {
        written = false;
        error = errno;
    }
    if (!written) fail_output(j, output_step::write, error);
    return written;
}

static void close_result(output_file* file) {
    discard_output(file);
    note_temporary_output("");
}

// True, with the refusal in the result, when most titles look numbered already.
static bool refused_as_numbered(file_job* j, const numbering& numbers) {
    file_result* r = j->result;
    r->outcome.numbered = numbers.numbered;
    r->looking_numbered = numbers.looking_numbered;
    if (!j->request->refuse_numbered) return false;
    if (!looks_numbered(old_numbers{numbers.numbered, numbers.looking_numbered})) return false;
    r->outcome.status = run_status::refused;
    r->already_numbered = true;
    return true;
}

// The counts the items will carry, as the writers write them.
static std::vector<int64_t> written_counts(const outline_model& model, const numbering& numbers) {
    std::vector<int64_t> counts;
    counts.reserve(model.items.size());
    for (size_t i = 0; i < model.items.size(); ++i)
        counts.push_back(written_count(numbers, i, item_count(model, model.items[i])));
    return counts;
}

static void list_numbered(file_job* j, const outline_model& model, const numbering& numbers) {
    file_result* r = j->result;
    bool listed = list_outline(model, j->image, numbers, written_counts(model, numbers),
                               &r->listing, j->notes);
    if (listed) return;
    r->outcome.status = run_status::refused;
    r->outcome.reason = printf_text(
        "the listing of an outline this deep would take more than "
        "%lld MiB of indent",
        static_cast<long long>(max_listing_indent >> 20));
}

static void run_update_path(file_job* j) {
    file_result* r = j->result;
    r->path_ran = true;
    r->path = number_path::update;
    r->in_place_log = message_log{};
    update_settings settings;
    settings.rules = *j->rules;
    settings.password = j->request->password;
    settings.name = *j->name;
    update_run run = run_update(j->image, settings);
    r->outcome = std::move(run.outcome);
    if (r->outcome.status != run_status::ok) return;
    // The titles the writer numbered, which leaves a title that is no string.
    int64_t numbered = r->outcome.numbered;
    if (refused_as_numbered(j, run.numbers)) return;
    r->outcome.numbered = numbered;
    if (j->request->list) return list_numbered(j, run.model, run.numbers);
    output_file file;
    if (open_result(j, &file)) finish_result(j, &file, nullptr, run.appended);
    close_result(&file);
    r->size_change = static_cast<int64_t>(run.appended.size());
}

// The in-place path, on an outline the in-place reader has read. False when
// the rewrite is refused at assembly or by the check of the output, so that
// the update path may take the file.
static bool run_in_place(file_job* j, in_place_job* job) {
    file_result* r = j->result;
    message_log* log = &r->in_place_log;
    r->outcome.status = number_in_place(j->image, *j->rules, job, log);
    if (r->outcome.status != run_status::ok) {
        r->outcome.reason = log->refusal;
        return true;
    }
    if (refused_as_numbered(j, job->numbers)) return true;
    if (j->request->list) {
        list_numbered(j, job->outline.model, job->numbers);
        return true;
    }
    output_file file;
    if (!open_result(j, &file)) return true;
    output_plan plan;
    run_status status = assemble_in_place(j->image, job, &plan, log);
    if (status == run_status::ok) {
        // Read back as a reader will read it, beside the writing of the
        // temporary file, which becomes the output only once the check
        // passed; an output that would mislead one leaves the file to the
        // update path.
        std::future<run_status> check =
            std::async(std::launch::async | std::launch::deferred,
                       [j, job, &plan, log] { return verify_in_place(j->image, *job, plan, log); });
        bool written = write_output(&file, plan, j->image);
        int error = errno;
        status = check.get();
        if (status == run_status::ok && commit_result(j, &file, written, error)) {
            int64_t size = 0;
            for (const output_piece& piece : plan.pieces) size += piece.length;
            r->size_change = size - static_cast<int64_t>(j->image.size());
        }
    }
    if (status != run_status::ok && status != run_status::refused) r->outcome.status = status;
    close_result(&file);
    return status != run_status::refused;
}

static file_start start_of(std::string_view image) {
    if (image.empty()) return file_start::empty;
    return find_header(image) < 0 ? file_start::no_header : file_start::pdf_header;
}

// What --list adds to each bookmark's line: its page, and the number found
// and where, or why none was taken.
static std::unordered_map<int64_t, std::string> printed_notes(const as_printed_result& found) {
    std::unordered_map<int64_t, std::string> notes;
    for (const printed_bookmark& b : found.bookmarks) {
        std::string note = b.page >= 0 ? "[page " + std::to_string(b.page + 1) + ": " : "[";
        if (b.state == printed_state::left) {
            note += b.reason;
        } else {
            note += "\"" + b.number.text + "\" " +
                    (b.number.same_line ? "on the same line" : "on the line above");
            if (b.state == printed_state::already) note += ", in the title already";
        }
        notes.emplace(printed_key(b.object_number, b.generation), note + "]");
    }
    return notes;
}

// Finds the printed numbers; false when the run ends here (the file cannot
// be read, or nothing is to be written).
static bool find_printed(file_job* j, numbering_rules* rules,
                         std::unordered_map<int64_t, std::string>* notes) {
    file_result* r = j->result;
    as_printed_request ask;
    ask.input_path = *j->name;
    ask.image = j->image;
    ask.password = j->request->password;
    r->printed_found = find_printed_numbers(ask);
    const as_printed_result& found = r->printed_found;
    if (found.status != run_status::ok) {
        r->outcome.status = found.status;
        r->outcome.reason = found.reason;
        r->outcome.needs_password = found.needs_password;
        return false;
    }
    rules->printed = found.table;
    bool already = false;
    for (const printed_bookmark& b : found.bookmarks)
        already = already || b.state == printed_state::already;
    r->printed = !found.table->by_item.empty() ? printed_outcome::numbered
                 : already                     ? printed_outcome::already
                                               : printed_outcome::none_found;
    if (j->request->list) {
        *notes = printed_notes(found);
        j->notes = notes;
        return true;
    }
    return r->printed == printed_outcome::numbered;
}

void number_file(const std::string& name, const input_image& loaded, const file_request& request,
                 file_result* result) {
    file_job j;
    j.name = &name;
    j.loaded = &loaded;
    j.image = image_view(loaded);
    j.request = &request;
    j.rules = &request.rules;
    j.result = result;
    result->start = start_of(j.image);
    numbering_rules printed_rules;
    std::unordered_map<int64_t, std::string> notes;
    if (request.as_printed) {
        printed_rules = request.rules;
        if (!find_printed(&j, &printed_rules, &notes)) return;
        j.rules = &printed_rules;
    }
    // The in-place reader refuses every file with a cross-reference stream:
    // where the last section is one, its pass over the file is spared, and
    // so is the signature scan, which only keeps signed files from that path
    // (the update path finds signatures itself).
    if (request.append || ends_with_xref_stream(j.image)) return run_update_path(&j);
    std::future<byte_scan> scan = start_signature_scan(j.image);
    auto job = std::make_unique<in_place_job>();
    run_status read = read_in_place_outline(j.image, job.get(), &result->in_place_log);
    result->in_place_found_none = read == run_status::no_bookmarks;
    result->outcome.is_signed = has_signature(j.image, scan.get());
    // A signed file is never rewritten in place: its signature would no longer verify.
    if (result->outcome.is_signed) read = run_status::refused;
    if (read == run_status::out_of_memory || read == run_status::input_error) {
        result->outcome.status = read;
        return;
    }
    bool done =
        choose_path(request.append, result->outcome.is_signed, read) == number_path::in_place &&
        run_in_place(&j, job.get());
    if (done) {
        result->path_ran = true;
        result->outcome.warnings = result->in_place_log.warnings;
        return;
    }
    // What the in-place reader said of a file it leaves to the other path is no concern here.
    run_update_path(&j);
}
