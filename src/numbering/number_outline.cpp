#include "numbering/number_outline.h"

// A prefix kept as its components: the text is made only for the bookmarks
// that are numbered, so a deep chain of skipped ones costs no long strings.
namespace {
struct prefix {
    bool letter = false;  // the top component is a capital letter, parts[0] from 0 for A
    std::vector<int64_t> parts;
};
}  // namespace

static std::string prefix_text(const prefix& p) {
    std::string text =
        p.letter ? std::string(1, static_cast<char>('A' + p.parts[0])) : std::to_string(p.parts[0]);
    for (size_t i = 1; i < p.parts.size(); ++i) {
        text += '.';
        text += std::to_string(p.parts[i]);
    }
    return text;
}

static bool is_z(const prefix& p) { return p.letter && p.parts[0] == 25; }

// The prefix of the next sibling of a bookmark numbered `p`, once the walk
// has counted `visit_count` bookmarks.
static void advance_sibling(prefix* p, int64_t visit_count, int32_t skip_count,
                            int32_t last_decimal) {
    if (p->parts.size() > 1) {
        ++p->parts.back();
    } else if (visit_count <= skip_count) {
        // still among the skipped bookmarks: the prefix waits
    } else if (!p->letter && p->parts[0] == last_decimal) {
        p->letter = true;
        p->parts[0] = 0;
    } else if (p->letter) {
        if (!is_z(*p)) ++p->parts[0];
    } else {
        ++p->parts[0];
    }
}

run_status number_outline(const outline_model& model, const numbering_rules& rules,
                          numbering* result, message_log* log) {
    const int32_t skip_count = rules.skip_count;
    const int32_t last_decimal = rules.last_decimal;
    size_t size = model.items.size();
    result->number.assign(size, std::string());
    result->reached.assign(size, false);
    result->reached[0] = true;  // the root is never numbered
    result->close_all = rules.close_all;
    int32_t current = model.items[0].first_child;
    if (current < 0) {
        log_message(log, "index builder called with null pointer! ptr=%d prefix=%s\n", 0, "1");
        return run_status::no_first_item;
    }
    prefix p;
    p.parts.push_back(1);
    std::vector<int32_t> parents;
    int64_t visit_count = 0;
    auto usable = [&](int32_t index) {
        return index >= 0 && !result->reached[static_cast<size_t>(index)];
    };
    for (;;) {
        result->reached[static_cast<size_t>(current)] = true;
        if (visit_count >= skip_count && !is_z(p))
            result->number[static_cast<size_t>(current)] = prefix_text(p);
        ++visit_count;
        int32_t child = model.items[static_cast<size_t>(current)].first_child;
        if (usable(child)) {
            parents.push_back(current);
            p.parts.push_back(1);
            current = child;
            continue;
        }
        // Climb until a bookmark with an unvisited next sibling.
        for (;;) {
            int32_t sibling = model.items[static_cast<size_t>(current)].next_sibling;
            if (usable(sibling)) {
                advance_sibling(&p, visit_count, skip_count, last_decimal);
                current = sibling;
                break;
            }
            if (parents.empty()) return run_status::ok;
            current = parents.back();
            parents.pop_back();
            p.parts.pop_back();
        }
    }
}
