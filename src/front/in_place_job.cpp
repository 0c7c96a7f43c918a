/*
 * Carries the in-place rewrite through its stages over one byte image that no stage changes.
 * Reading fills the job's map, outline and xref chain, numbering adds the numbers, assembling
 * turns all of it into an output plan, and verifying holds that plan against the same image. Each
 * stage reads what the earlier ones left in the job, so the order is fixed and the first status
 * other than ok ends the chain. The in-memory run at the end joins the stages and turns the log
 * into lines.
 */
#include "front/in_place_job.h"

#include "front/dialogue_lines.h"
#include "numbering/number_outline.h"
#include "output/output_check.h"
#include "output/relocation.h"
#include "output/section_writer.h"
#include "reading/input_image.h"
#include "reading/refusals.h"
#include "reading/scan_document.h"

run_status read_in_place_outline(std::string_view image, in_place_job* job, message_log* log) {
    log_step(log, run_step::parsing);
    run_status status = scan_document(image, &job->map, &job->outline, log);
    if (status != run_status::ok) return status;
    // Asked before the rewrite checks, so a document without bookmarks ends as no_bookmarks
    // whatever those checks would say of it.
    if (job->outline.records.empty()) {
        log_step(log, run_step::found_none);
        return run_status::no_bookmarks;
    }
    status = check_rewritable(job->map, job->outline.model, log);
    if (status != run_status::ok) return status;
    status = follow_xref_chain(image, &job->map, &job->chain, log);
    if (status != run_status::ok) return status;
    log_step(log, run_step::updating_tree);
    // The tree is linked only once nothing can refuse the file any more.
    link_outline_tree(&job->outline);
    // What the reading mapped of the region is given back; the later stages read little of it.
    release_read_pages(image, job->map.outline_start, job->map.outline_end);
    return run_status::ok;
}

run_status number_in_place(std::string_view image, const numbering_rules& rules, in_place_job* job,
                           message_log* log) {
    run_status status = number_outline(job->outline.model, rules, &job->numbers, log, image);
    if (status != run_status::ok) return status;
    log_step(log, run_step::tree_built);
    return run_status::ok;
}

run_status prepare_in_place(std::string_view image, const run_settings& settings, in_place_job* job,
                            message_log* log) {
    run_status status = read_in_place_outline(image, job, log);
    if (status != run_status::ok) return status;
    return number_in_place(image, dialogue_rules(settings), job, log);
}
run_status assemble_in_place(std::string_view image, in_place_job* job, output_plan* plan,
                             message_log* log) {
    log_step(log, run_step::updating_image);
    outline_section section;
    // The section is measured first because relocate_offsets takes it as input.
    measure_section(image, job->map, job->outline, job->numbers, &section);
    patch_set patches;
    run_status status = relocate_offsets(image, job->map, section, &patches, log);
    if (status != run_status::ok) return status;
    byte_span region{job->map.outline_start, job->map.outline_end};
    // Section and patches are moved into the plan here; neither may be read after this line.
    lay_out_plan(image, region, std::move(section), std::move(patches), plan);
    release_read_pages(image, job->map.outline_start, job->map.outline_end);
    return run_status::ok;
}

run_status verify_in_place(std::string_view image, const in_place_job& job, const output_plan& plan,
                           message_log* log) {
    run_status status = check_output(image, job.map, job.chain, plan, log);
    // The pages are given back whether or not the check passed.
    release_read_pages(image, job.map.outline_start, job.map.outline_end);
    return status;
}

in_place_memory_run run_in_place_in_memory(std::string_view image, const run_settings& settings) {
    in_place_memory_run run;
    message_log log;
    in_place_job job;
    run.status = prepare_in_place(image, settings, &job, &log);
    if (run.status == run_status::ok) {
        output_plan plan;
        run.status = assemble_in_place(image, &job, &plan, &log);
        if (run.status == run_status::ok) run.status = verify_in_place(image, job, plan, &log);
        // The string is made while the plan still exists, and only after the check; on any earlier
        // failure the output stays empty.
        if (run.status == run_status::ok) run.output = plan_to_string(plan, image);
    }
    // The lines are worded on failure too, since the log then holds the reason.
    run.messages = in_place_lines(log);
    return run;
}
