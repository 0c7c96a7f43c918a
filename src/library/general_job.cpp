/*
 * Carries one status through reading, permissions, numbering, writing and the check, each step
 * running only while it is still ok. The outline model filled by the read lives in the run, and
 * numbering and writing work from it while the library's document stays open beside it. One log
 * gathers the messages of every step and is emptied into the run at the end.
 */
#include "library/general_job.h"

#include "appending/update_messages.h"
#include "library/general_reader.h"
#include "library/update_check.h"
#include "library/update_writer.h"
#include "numbering/number_outline.h"
#include "reading/pdf_header.h"

static run_status number_and_write(std::string_view image, general_document* document,
                                   const update_settings& settings,
                                   const password_attempt& password, update_run* run,
                                   message_log* log) {
    const outline_model& model = run->model;
    numbering& numbers = run->numbers;
    run_status status = number_outline(model, settings.rules, &numbers, log);
    if (status == run_status::no_first_item) return run_status::no_bookmarks;
    if (status != run_status::ok) return status;
    update_basis basis{image, header_offset(image), {}, {}};
    basis.chain = read_chain(image, basis.header);
    // An unmatched password means the file opened with the empty one, so the basis keeps its
    // default.
    if (!password.unmatched) basis.password = password.password;
    update_text text;
    status = write_update(basis, document, model, numbers, &text, log);
    // With nothing appended there is no output to read back.
    if (status == run_status::ok && !text.appended.empty())
        status = check_update(basis, settings.name, document, model, numbers, text, log);
    // Handed over even when the check failed; run_library_update then clears the bytes.
    run->appended = std::move(text.appended);
    run->outcome.numbered = text.numbered;
    run->rewritten = text.rewritten;
    run->outcome.repaired = text.repaired;
    return status;
}

update_run run_library_update(std::string_view image, const update_settings& settings,
                              bool bytes_signed) {
    update_run run;
    path_outcome& outcome = run.outcome;
    general_document_ptr document;
    message_log log;
    password_attempt password;
    password.password = settings.password;
    outcome.status =
        read_general({image, {}, settings.name}, &document, &run.model, &log, &password);
    outcome.needs_password = password.needed;
    // A file that opened but failed later, as in the outline walk, does not count as unopened.
    outcome.unopened =
        outcome.status == run_status::refused && !password.needed && !library_opened(document);
    // Comes after the read, so a locked file without an outline ends as no_bookmarks, not refused.
    if (outcome.status == run_status::ok) outcome.status = check_permissions(document.get(), &log);
    if (outcome.status == run_status::ok)
        outcome.status = number_and_write(image, document.get(), settings, password, &run, &log);
    if (outcome.status != run_status::ok) run.appended.clear();
    outcome.is_signed = bytes_signed || (document && has_signature_field(document.get()));
    if (outcome.status == run_status::ok && outcome.is_signed)
        log_bytes(&log, std::string(signed_note) + "\n");
    // Must precede the moves out of the log below, or these warnings would be lost.
    if (document) take_warnings(document.get(), &log);
    run.messages = std::move(log.text);
    if (outcome.status == run_status::refused) outcome.reason = std::move(log.refusal);
    outcome.warnings = std::move(log.warnings);
    return run;
}

bool library_finds_signature(std::string_view image) {
    general_document_ptr document;
    message_log messages;
    // Without a model the outline is not walked, and only the empty password is tried.
    return open_general(image, &document, &messages) == run_status::ok &&
           has_signature_field(document.get());
}

bool general_reader_finds_outline(std::string_view image) {
    general_document_ptr document;
    outline_model model;
    message_log messages;
    return read_general(image, &document, &model, &messages) == run_status::ok;
}
