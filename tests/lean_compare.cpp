/*
 * Runs one image through the lean path and the general one and reports the first disagreement as
 * text, "" meaning none. The checks build on each other: statuses, the models both paths read,
 * whether each wrote an update, each update section by itself, and last both outputs read again by
 * the general reader. Each failed check returns at once, so a later one can rely on those before
 * it. A file the lean path declines is not run through the general one here.
 */
#include "lean_compare.h"

#include "lean/lean_job.h"
#include "library/general_reader.h"
#include "update_oracle.h"

static std::string title_of(const outline_model& model, const outline_item& item) {
    return std::string(span_text(model.title_store, item_title_raw(model, item)));
}

// Items are paired by index, so both models must also list them in the same order. The sizes are
// compared first because the loop indexes b by a's size.
std::string compare_models(const outline_model& a, const outline_model& b) {
    if (a.items.size() != b.items.size()) {
        return "items: " + std::to_string(a.items.size()) + " and " +
               std::to_string(b.items.size());
    }
    for (size_t i = 0; i < a.items.size(); ++i) {
        const outline_item& x = a.items[i];
        const outline_item& y = b.items[i];
        std::string at = "item " + std::to_string(i) + ": ";
        if (item_number(a, x) != item_number(b, y) ||
            item_generation(a, x) != item_generation(b, y))
            return at + "object";
        if (x.first_child != y.first_child || x.next_sibling != y.next_sibling) return at + "links";
        if (item_count(a, x) != item_count(b, y)) return at + "count";
        if (x.title != y.title) return at + "title form";
        // The forms are equal by now, so testing x alone is enough; titles of another form are
        // compared by form only.
        if (x.title == title_form::bytes && title_of(a, x) != title_of(b, y))
            return at + "title " + title_of(a, x) + " | " + title_of(b, y);
    }
    return "";
}

// The output's outline as the library reads it back.
static std::string read_back(std::string_view image, const std::string& appended,
                             const update_settings& settings, outline_model* model) {
    general_document_ptr document;
    message_log log;
    password_attempt password;
    password.password = settings.password;
    run_status status =
        read_general({image, appended, "output"}, &document, model, &log, &password);
    return status == run_status::ok ? "" : "the library does not read an output: " + log.text;
}

lean_comparison compare_lean(std::string_view image, const update_settings& settings,
                             const read_ahead_limits& limits) {
    lean_comparison result;
    lean_run lean = run_lean(image, {settings.rules, settings.password, limits});
    if (lean.declined) {
        result.why = lean.why;
        // A decline is no fault by itself; it becomes one only when the lean run reports an output
        // that did not read back.
        if (!lean.fault.empty()) result.fault = "the lean output did not read back: " + lean.fault;
        return result;
    }
    result.accepted = true;
    update_run general = run_general_update(image, settings);
    if (general.outcome.status != lean.run.outcome.status) {
        result.fault = "status " + std::to_string(static_cast<int>(lean.run.outcome.status)) +
                       " against " + std::to_string(static_cast<int>(general.outcome.status)) +
                       ": " + general.messages;
        return result;
    }
    // The same failing status on both sides counts as agreement, and nothing further is compared.
    if (lean.run.outcome.status != run_status::ok) return result;
    result.fault = compare_models(lean.run.model, general.model);
    if (!result.fault.empty()) {
        result.fault = "read otherwise: " + result.fault;
        return result;
    }
    // Only the presence of an update is compared, not its bytes: the two may be written
    // differently as long as they read back the same.
    if (lean.run.outcome.numbered != general.outcome.numbered ||
        lean.run.appended.empty() != general.appended.empty()) {
        result.fault = "numbered otherwise";
        return result;
    }
    if (lean.run.appended.empty()) return result;
    for (const std::string* appended : {&lean.run.appended, &general.appended}) {
        std::string fault = check_update_section(image, *appended);
        if (!fault.empty()) {
            result.fault =
                (appended == &lean.run.appended ? "the lean update: " : "the update: ") + fault;
            return result;
        }
    }
    outline_model from_lean, from_general;
    result.fault = read_back(image, lean.run.appended, settings, &from_lean);
    if (result.fault.empty())
        result.fault = read_back(image, general.appended, settings, &from_general);
    // An empty fault here means both outputs were read, so both models are filled in.
    if (result.fault.empty()) {
        result.fault = compare_models(from_lean, from_general);
        if (!result.fault.empty()) result.fault = "outputs read back otherwise: " + result.fault;
    }
    return result;
}
