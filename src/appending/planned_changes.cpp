/*
 * Turns a numbering into one item_change for each outline item, at the same index as in the model.
 * Titles are planned first, then counts, each setting its own flag, so one item can carry both
 * changes. The text of a new title is not made here, only marked as due.
 */
#include "appending/planned_changes.h"

#include <string>

#include "appending/update_messages.h"

// Every item the tree reaches whose /Count the numbering's rule changes
// (see written_count).
static void plan_counts(const outline_model& model, const numbering& numbers,
                        std::vector<item_change>* changes) {
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!numbers.reached[i]) continue;
        int64_t count = item_count(model, model.items[i]);
        int64_t wanted = written_count(numbers, i, count);
        if (count == wanted) continue;
        (*changes)[i].count = true;
        (*changes)[i].new_count = wanted;
    }
}

static std::string item_name(const outline_model& model, const outline_item& item) {
    return std::to_string(item_number(model, item)) + " " +
           std::to_string(item_generation(model, item)) + " R";
}

static int64_t plan_titles(const outline_model& model, const numbering& numbers,
                           std::vector<item_change>* changes, message_log* messages) {
    int64_t numbered = 0;
    // Item 0 is the outline root, which has no title to number.
    for (size_t i = 1; i < model.items.size(); ++i) {
        if (!title_changes(numbers, i)) continue;
        const outline_item& item = model.items[i];
        // An item without a title gets its number alone, as the in-place
        // path writes it.
        if (item.title == title_form::other) {
            // The skipped item is not counted in the result and may still get a new /Count.
            add_warning("bookmark " + item_name(model, item) +
                            " has a title that is not a string; left as it is",
                        messages);
            continue;
        }
        (*changes)[i].title = true;
        ++numbered;
    }
    return numbered;
}

int64_t plan_changes(const outline_model& model, const numbering& numbers,
                     std::vector<item_change>* changes, message_log* messages) {
    // Clears an earlier plan and sizes the vector, which both planners index without checking.
    changes->assign(model.items.size(), item_change{});
    int64_t numbered = plan_titles(model, numbers, changes, messages);
    plan_counts(model, numbers, changes);
    // Number 0 marks a root with no object of its own to rewrite, so the count planned a step
    // earlier is withdrawn.
    if ((*changes)[0].count && item_number(model, model.items[0]) == 0) {
        add_warning("the outline root is not an indirect object; its /Count is left as it is",
                    messages);
        (*changes)[0].count = false;
    }
    return numbered;
}
