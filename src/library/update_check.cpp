/*
 * Reads the input and its update back as one file and refuses at the first thing that differs from
 * the plan. The appended section's bytes are checked first; then the library opens both pieces,
 * its warnings are held against those on the input, and the two outlines are compared item by
 * item. Where the update repaired the input, the items' keys are compared with a second reading of
 * the input instead of the caller's document. Helpers hand a fault up as text, empty for none, and
 * their callers turn it into a refusal.
 */
#include "library/update_check.h"

#include <new>

#include "appending/numbered_title.h"
#include "appending/update_messages.h"
#include "library/qpdf_document.h"

// A plain pointer, so one side of each + must be a std::string: hence the conversions where a
// literal follows.
static const char* check_failed = "the numbered output did not read back as planned: ";

static std::string item_name(const outline_model& model, const outline_item& item) {
    return "bookmark " + std::to_string(item_number(model, item)) + " " +
           std::to_string(item_generation(model, item)) + " R";
}

// The library's words in the reason read_general refused with: what follows "says: ".
static std::string library_words(const std::string& messages) {
    // The last mark counts, and the text is cut at the end of its line, which keeps the reason to
    // one line.
    const std::string mark = "the PDF library says: ";
    size_t at = messages.rfind(mark);
    if (at == std::string::npos) return "it cannot open the output";
    size_t end = messages.find('\n', at);
    return messages.substr(at + mark.size(),
                           end == std::string::npos ? end : end - at - mark.size());
}

// The first key, but /Title and /Count, whose value reads otherwise; "" when none.
static std::string changed_key(QPDFObjectHandle before, QPDFObjectHandle after) {
    std::map<std::string, QPDFObjectHandle> old_values = before.getDictAsMap();
    std::map<std::string, QPDFObjectHandle> new_values = after.getDictAsMap();
    // Both maps are walked: the old one finds keys that were lost or changed, the new one keys
    // that were added.
    for (const auto* values : {&old_values, &new_values}) {
        for (const auto& [key, value] : *values) {
            if (key == "/Title" || key == "/Count") continue;
            auto a = old_values.find(key), b = new_values.find(key);
            // The two end checks come first, as a key may be in one map only. A reference unparses
            // as its "N G R", so it is compared by the object it names, not by what that object
            // holds.
            if (a == old_values.end() || b == new_values.end() ||
                a->second.unparse() != b->second.unparse())
                return key;
        }
    }
    return "";
}

// What differs in item `i`; "" when it reads as planned.
// `input` is the input as read afresh where the update is repaired (see
// read_back), so that keys compare with what any reader reads there.
static std::string item_fault(general_document* input, general_document* output,
                              const outline_model& model, const outline_model& after,
                              const numbering& numbers, const update_text& text, size_t i) {
    // The same index must be valid in both models, in `text.changes` and in both documents' items;
    // compare_outlines checks the models' sizes before calling.
    const outline_item& a = model.items[i];
    const outline_item& b = after.items[i];
    const item_change& change = text.changes[i];
    std::string name = item_name(model, a);
    if (item_number(model, a) != item_number(after, b) ||
        item_generation(model, a) != item_generation(after, b) || a.first_child != b.first_child ||
        a.next_sibling != b.next_sibling)
        return name + " is linked otherwise";
    // An item without a title is given one: its number alone.
    bool gains_title = change.title && a.title == title_form::none;
    // An item with title_form::none that gets a number must now read as bytes; without a change it
    // must still read as none.
    if (b.title != (gains_title ? title_form::bytes : a.title))
        return name + "'s title reads otherwise";
    // Titles that were not to change are compared too: planned_title is told so by `change.title`.
    if (b.title == title_form::bytes && span_text(after.title_store, item_title_raw(after, b)) !=
                                            planned_title(model, numbers, i, change.title))
        return name + "'s title reads otherwise";
    // A count left alone must still be the input's.
    int64_t count = change.count ? change.new_count : item_count(model, a);
    if (item_count(after, b) != count) return name + "'s /Count reads otherwise";
    // An item that was not written again is still the input's own object, so its keys need no
    // comparing. A repaired update lists every object anew, and an entry could lead to another
    // one, so there each item's keys are compared.
    if (!change.title && !change.count && !text.repaired) return "";
    std::string key = changed_key(input->items[i], output->items[i]);
    return key.empty() ? "" : name + "'s " + key + " reads otherwise";
}

static run_status compare_outlines(general_document* input, general_document* output,
                                   const outline_model& model, const outline_model& after,
                                   const numbering& numbers, const update_text& text,
                                   message_log* messages) {
    // Has to come before the loop, which uses the input's indexes on the output's items.
    if (after.items.size() != model.items.size()) {
        return refuse(std::string(check_failed) + "its outline holds another number of bookmarks",
                      messages);
    }
    // The update carries a trailer of its own, whose /Root must still name the same object.
    if (input->pdf.getRoot().getObjGen() != output->pdf.getRoot().getObjGen())
        return refuse(std::string(check_failed) + "its trailer names another catalog", messages);
    for (size_t i = 0; i < model.items.size(); ++i) {
        std::string fault = item_fault(input, output, model, after, numbers, text, i);
        if (!fault.empty()) return refuse(check_failed + fault, messages);
    }
    return run_status::ok;
}

static run_status compare_warnings(general_document* input, general_document* output,
                                   const update_text& text, message_log* messages) {
    // Writing the update may have made the library read more of the input; those warnings have to
    // count as the input's before the kinds are compared.
    collect_warnings(input);
    for (const auto& [kind, first] : output->kinds) {
        // A kind leaves the numbers out, so a known warning that now gives another offset is not
        // taken for a new one.
        if (input->kinds.count(kind)) continue;
        return refuse(
            std::string(check_failed) + "the PDF library warns where it did not on the input",
            first, messages);
    }
    // The loop above lets a repair warning pass when the input gave the same kind, so the flag is
    // tested by itself.
    if (text.repaired && output->repaired) {
        return refuse(std::string(check_failed) + "the PDF library has to repair it again",
                      messages);
    }
    return run_status::ok;
}

static run_status read_back(const update_basis& basis, const std::string& name,
                            general_document* input, const outline_model& model,
                            const numbering& numbers, const update_text& text,
                            message_log* messages) {
    general_document_ptr output;
    outline_model after;
    message_log read_messages;
    password_attempt password;
    password.password = basis.password;
    run_status status = read_general({basis.image, text.appended, name}, &output, &after,
                                     &read_messages, &password);
    // Running out of memory says nothing about the output, so it is passed on as it is and not
    // made a refusal.
    if (status == run_status::out_of_memory) return status;
    // An output without bookmarks goes on to compare_outlines, where the differing number of items
    // refuses it.
    if (status != run_status::ok && status != run_status::no_bookmarks) {
        return refuse(std::string(check_failed) + "the PDF library cannot read it",
                      library_words(read_messages.refusal), messages);
    }
    // Fills the output's kinds and its repaired flag, which compare_warnings reads without
    // collecting them itself.
    collect_warnings(output.get());
    status = compare_warnings(input, output.get(), text, messages);
    if (status != run_status::ok) return status;
    if (!text.repaired)
        return compare_outlines(input, output.get(), model, after, numbers, text, messages);
    // Placing a damaged file's objects made the library look for some of
    // them, rebuilding its table: it may now read a reference the items hold
    // otherwise than a reader of the input does (an object it first read as
    // null, say). The keys are compared with the input read afresh.
    general_document_ptr fresh;
    // Serves only to check the number of items below; the plan was made on `model`, which stays
    // the one compared.
    outline_model fresh_model;
    message_log fresh_messages;
    password_attempt fresh_password = password;
    // The second piece is empty, so this reads the input without its update.
    status = read_general({basis.image, {}, name}, &fresh, &fresh_model, &fresh_messages,
                          &fresh_password);
    if (status == run_status::out_of_memory) return status;
    // item_fault takes the fresh document's items by the indexes of `model`, so there must be as
    // many of them.
    if (status != run_status::ok || fresh_model.items.size() != model.items.size()) {
        return refuse(std::string(check_failed) + "the input reads otherwise a second time",
                      messages);
    }
    return compare_outlines(fresh.get(), output.get(), model, after, numbers, text, messages);
}

run_status check_update(const update_basis& basis, const std::string& name, general_document* input,
                        const outline_model& model, const numbering& numbers,
                        const update_text& text, message_log* messages) {
    // Looks at the bytes alone, before the library, which might repair a bad section as it reads
    // and so hide the fault.
    std::string fault =
        check_appended_section(basis.image, text.appended, basis.header, text.section);
    if (!fault.empty()) return refuse(check_failed + fault, messages);
    try {
        return read_back(basis, name, input, model, numbers, text, messages);
    } catch (const std::bad_alloc&) {
        // This handler stands before the one for std::exception, its base class, which would
        // otherwise report a lack of memory as an unreadable output.
        return run_status::out_of_memory;
    } catch (const std::exception& error) {
        return refuse(std::string(check_failed) + "the PDF library cannot read it", error.what(),
                      messages);
    }
}
