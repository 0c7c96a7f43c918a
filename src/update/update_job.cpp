#include "update/update_job.h"

#include "lean/lean_job.h"
#include "numbering/number_outline.h"
#include "reading/byte_class.h"
#include "reading/pdf_header.h"
#include "update/general_reader.h"
#include "update/section_check.h"
#include "update/update_check.h"
#include "update/update_messages.h"
#include "update/update_writer.h"

// The lean reader's answer where it can give one: a signature field, or a
// /ByteRange in any revision's dictionaries, found without reading stream
// data. Elsewhere one pass over every name in the file's bytes: a signature
// is found in any revision, even one a later update replaced, and in any
// layout but inside object streams, which only the reader can open.
byte_scan scan_bytes(std::string_view image) {
    byte_scan found;
    bool known = false;
    found.signature = lean_signed(image, &known);
    return known ? found : scan_names(image);
}

byte_scan scan_names(std::string_view image) {
    byte_scan found;
    for (size_t at = image.find('/'); at != std::string_view::npos && !found.signature;
         at = image.find('/', at + 1)) {
        std::string_view name = image.substr(at + 1, 10);
        if (name.substr(0, 9) == "ByteRange") found.signature = true;
        if (name.substr(0, 6) == "ObjStm") found.object_streams = true;
        if (name.substr(0, 3) == "Sig" && (name.size() == 3 || !is_regular(name[3])))
            found.signature = true;
    }
    return found;
}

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
    if (password.given && !password.unmatched) basis.password = password.password;
    update_text text;
    status = write_update(basis, document, model, numbers, &text, log);
    if (status == run_status::ok && !text.appended.empty())
        status = check_update(basis, settings.name, document, model, numbers, text, log);
    run->appended = std::move(text.appended);
    run->numbered = text.numbered;
    run->rewritten = text.rewritten;
    run->repaired = text.repaired;
    return status;
}

// The lean path's run as the front takes it.
static update_run lean_result(lean_run&& lean) {
    update_run run;
    run.lean = true;
    run.status = lean.status;
    run.is_signed = lean.is_signed;
    if (run.status == run_status::ok) {
        run.appended = std::move(lean.appended);
        run.numbered = lean.numbered;
        run.rewritten = lean.rewritten;
        if (run.is_signed) log_bytes(&lean.log, std::string(signed_note) + "\n");
    }
    run.messages = std::move(lean.log.text);
    if (run.status == run_status::refused) run.reason = std::move(lean.log.refusal);
    run.warnings = std::move(lean.log.warnings);
    run.model = std::move(lean.model);
    run.numbers = std::move(lean.numbers);
    return run;
}

update_run run_lean_update(std::string_view image, const update_settings& settings, bool* declined,
                           std::string* fault) {
    lean_run lean =
        run_lean(image, {settings.rules, settings.password_given, settings.password, {}});
    *declined = lean.declined;
    *fault = std::move(lean.fault);
    if (!lean.declined) return lean_result(std::move(lean));
    update_run run;
    run.lean_declined = lean.why;
    return run;
}

update_run run_update(std::string_view image, const update_settings& settings) {
    bool declined = false;
    std::string fault;
    update_run run = run_lean_update(image, settings, &declined, &fault);
    if (!declined) return run;
    update_run general = run_general_update(image, settings);
    general.lean_declined = run.lean_declined;
    return general;
}

update_run run_general_update(std::string_view image, const update_settings& settings) {
    update_run run;
    general_document_ptr document;
    message_log log;
    password_attempt password;
    password.given = settings.password_given;
    password.password = settings.password;
    run.status = read_general({image, {}, settings.name}, &document, &run.model, &log, &password);
    run.needs_password = password.needed;
    run.unopened =
        run.status == run_status::refused && !password.needed && !library_opened(document);
    if (run.status == run_status::ok) run.status = check_permissions(document.get(), &log);
    if (run.status == run_status::ok)
        run.status = number_and_write(image, document.get(), settings, password, &run, &log);
    if (run.status != run_status::ok) run.appended.clear();
    run.is_signed =
        scan_bytes(image).signature || (document && has_signature_field(document.get()));
    if (run.status == run_status::ok && run.is_signed)
        log_bytes(&log, std::string(signed_note) + "\n");
    if (document) take_warnings(document.get(), &log);
    run.messages = std::move(log.text);
    if (run.status == run_status::refused) run.reason = std::move(log.refusal);
    run.warnings = std::move(log.warnings);
    return run;
}

bool has_signature(std::string_view image, const byte_scan& found) {
    if (found.signature || !found.object_streams) return found.signature;
    general_document_ptr document;
    message_log messages;
    return open_general(image, &document, &messages) == run_status::ok &&
           has_signature_field(document.get());
}

bool ends_with_xref_stream(std::string_view image) {
    return read_chain(image, header_offset(image)).last_is_stream;
}

bool general_reader_finds_outline(std::string_view image) {
    general_document_ptr document;
    outline_model model;
    message_log messages;
    return read_general(image, &document, &model, &messages) == run_status::ok;
}
