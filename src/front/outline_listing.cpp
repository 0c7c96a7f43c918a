/*
 * Turns a numbered outline into indented text held in one string. The listing walks the tree order
 * twice, first to add up the indent and then to append the lines, and takes each title from the
 * function that strips the old number and puts the new one in front. The counts must have an entry
 * for each item the tree order names, while the list of drops may be shorter.
 */
#include "front/outline_listing.h"

#include "reading/title_text.h"

std::string numbered_title(const outline_model& model, std::string_view image,
                           const numbering& numbers, size_t item) {
    title_text text = decode_title_text(title_bytes(model, image, model.items[item]));
    std::string title = text.utf8;
    // The drop is divided by the text's unit to give UTF-8 bytes: a drop of 8 with a unit of 2
    // erases 4.
    if (item < numbers.drop.size() && numbers.drop[item] > 0)
        title.erase(0, static_cast<size_t>(numbers.drop[item] / text.unit));
    if (!number_of(numbers, item).empty())
        title = std::string(number_of(numbers, item)) + " " + title;
    for (char& c : title)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return title;
}

static void list_line(std::string* out, size_t level, int64_t count, bool has_children,
                      const std::string& title, const std::string* note) {
    // Levels start at 1, so level 3 gets 4 spaces; a level of 0 would wrap round to a huge count.
    out->append(2 * (level - 1), ' ');
    *out += !has_children ? "  " : count < 0 ? "+ " : "- ";
    *out += title;
    if (note) *out += "  " + *note;
    *out += '\n';
}

// The note kept for `item`, if any.
static const std::string* note_of(const std::unordered_map<int64_t, std::string>* notes,
                                  const outline_model& model, const outline_item& item) {
    if (!notes) return nullptr;
    auto found = notes->find(printed_key(item_number(model, item), item_generation(model, item)));
    return found == notes->end() ? nullptr : &found->second;
}

bool list_outline(const outline_model& model, std::string_view image, const numbering& numbers,
                  const std::vector<int64_t>& counts, std::string* out,
                  const std::unordered_map<int64_t, std::string>* notes) {
    out->clear();
    std::vector<tree_place> order = tree_order(model);
    int64_t indent = 0;
    // Depths 1, 2 and 3 add 0 + 2 + 4 = 6. Summing before any line is built means a refusal costs
    // no memory for the text.
    for (const tree_place& place : order) {
        indent += 2 * (int64_t{place.depth} - 1);
        if (indent > max_listing_indent) return false;
    }
    for (const tree_place& place : order) {
        auto index = static_cast<size_t>(place.index);
        const outline_item& item = model.items[index];
        bool has_children = item.first_child >= 0;
        list_line(out, static_cast<size_t>(place.depth), counts[index], has_children,
                  numbered_title(model, image, numbers, index), note_of(notes, model, item));
    }
    return true;
}
