// TEMPORARY: stands in for the update path until it is merged. Replace the
// three bodies with calls to run_update, has_signature and
// general_reader_finds_outline from update/update_job.h.
#include "front/update_path.h"

update_outcome number_by_update(std::string_view image, bool close_all,
                                const numbering_rules& rules) {
    (void)image;
    (void)close_all;
    (void)rules;
    update_outcome outcome;
    outcome.status = run_status::refused;
    outcome.messages = "Error - the file's layout needs the update path\n";
    return outcome;
}

bool file_is_signed(std::string_view image) {
    (void)image;
    return false;
}

bool outline_found_by_general_reader(std::string_view image) {
    (void)image;
    return false;
}
