/*
 * Runs the incremental update on the image and moves its results into `update_outcome`, a type
 * free of the update's own headers, so that callers depend on neither its settings nor its run
 * type; the signature question goes straight to `has_signature`.
 */
#include "front/update_path.h"

#include "update/update_job.h"

update_outcome number_by_update(std::string_view image, bool close_all,
                                const numbering_rules& rules) {
    update_settings settings;
    settings.close_all = close_all;
    settings.rules = rules;
    update_run run = run_update(image, settings);
    update_outcome outcome;
    outcome.status = run.status;
    outcome.messages = std::move(run.messages);
    outcome.appended = std::move(run.appended);
    outcome.numbered = run.numbered;
    outcome.is_signed = run.is_signed;
    outcome.model = std::move(run.model);
    outcome.numbers = std::move(run.numbers);
    return outcome;
}

bool file_is_signed(std::string_view image) { return has_signature(image); }
