/*
 * Tries the lean path first and, only when it declines, starts again from the same bytes with the
 * library, keeping nothing of the first attempt but its reason for declining.
 */
#include "update/update_job.h"

#include "appending/section_check.h"
#include "lean/lean_job.h"
#include "library/general_job.h"
#include "reading/pdf_header.h"
#include "update/signature_check.h"

update_run run_lean_update(std::string_view image, const update_settings& settings, bool* declined,
                           std::string* fault) {
    lean_run lean = run_lean(image, {settings.rules, settings.password, {}});
    *declined = lean.declined;
    *fault = std::move(lean.fault);
    if (!lean.declined) return std::move(lean.run);
    // A declined run carries only the reason, so callers must test declined before using the
    // result.
    update_run run;
    run.outcome.lean_declined = lean.why;
    return run;
}

update_run run_update(std::string_view image, const update_settings& settings) {
    bool declined = false;
    std::string fault;
    update_run run = run_lean_update(image, settings, &declined, &fault);
    if (!declined) return run;
    update_run general = run_general_update(image, settings);
    general.outcome.lean_declined = run.outcome.lean_declined;
    return general;
}

update_run run_general_update(std::string_view image, const update_settings& settings) {
    // The byte scan finishes before the library run starts, which takes its answer as an argument.
    return run_library_update(image, settings, scan_bytes(image).signature);
}

bool ends_with_xref_stream(std::string_view image) {
    return read_chain(image, header_offset(image)).last_is_stream;
}
