#include "update/update_job.h"

#include <cstring>

#include "update/general_reader.h"
#include "update/update_messages.h"
#include "update/update_writer.h"

// A /ByteRange, or a name /Sig as a field type or a dictionary type, in the
// file's bytes: found in any revision, even one a later update replaced.
static bool bytes_hold_signature(std::string_view image) {
    if (image.find("/ByteRange") != std::string_view::npos) return true;
    for (size_t at = image.find("/Sig"); at != std::string_view::npos;
         at = image.find("/Sig", at + 4)) {
        if (at + 4 == image.size()) return true;
        char next = image[at + 4];
        if (std::strchr(" \t\r\n\f/<>[]()%", next) != nullptr || next == '\0') return true;
    }
    return false;
}

static run_status number_and_write(std::string_view image, general_document* document,
                                   const update_settings& settings, update_run* run) {
    const outline_model& model = run->model;
    numbering& numbers = run->numbers;
    message_log log;
    run_status status = number_outline(model, settings.rules, &numbers, &log);
    run->messages += log.text;
    if (status == run_status::no_first_item) return run_status::no_bookmarks;
    if (status != run_status::ok) return status;
    update_text text;
    status =
        write_update(image, document, model, numbers, settings.close_all, &text, &run->messages);
    run->appended = std::move(text.appended);
    run->numbered = text.numbered;
    run->rewritten = text.rewritten;
    return status;
}

update_run run_update(std::string_view image, const update_settings& settings) {
    update_run run;
    general_document_ptr document;
    run.status = read_general(image, &document, &run.model, &run.messages);
    if (run.status == run_status::ok) run.status = check_permissions(document.get(), &run.messages);
    if (run.status == run_status::ok)
        run.status = number_and_write(image, document.get(), settings, &run);
    if (run.status != run_status::ok) run.appended.clear();
    run.is_signed =
        bytes_hold_signature(image) || (document && has_signature_field(document.get()));
    if (run.status == run_status::ok && run.is_signed)
        run.messages += std::string(signed_note) + "\n";
    if (document) take_warnings(document.get(), &run.messages);
    return run;
}

bool has_signature(std::string_view image) {
    if (bytes_hold_signature(image)) return true;
    general_document_ptr document;
    std::string messages;
    return open_general(image, &document, &messages) == run_status::ok &&
           has_signature_field(document.get());
}

bool general_reader_finds_outline(std::string_view image) {
    general_document_ptr document;
    outline_model model;
    std::string messages;
    return read_general(image, &document, &model, &messages) == run_status::ok;
}
