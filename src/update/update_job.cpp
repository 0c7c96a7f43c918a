#include "update/update_job.h"

#include "appending/section_check.h"
#include "appending/update_messages.h"
#include "lean/lean_job.h"
#include "library/general_job.h"
#include "library/update_writer.h"
#include "update/signature_check.h"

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
    lean_run lean = run_lean(image, {settings.rules, settings.password, {}});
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
    return run_library_update(image, settings, scan_bytes(image).signature);
}

bool ends_with_xref_stream(std::string_view image) {
    return read_chain(image, header_offset(image)).last_is_stream;
}
