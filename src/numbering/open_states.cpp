#include "numbering/open_states.h"

// Every reached item in depth-first order, each after its parent, with its
// level (the root's is 0) and its parent's index.
namespace {
struct visit {
    int32_t item;
    int32_t parent;
    int64_t level;
};
}  // namespace

static std::vector<visit> visits_in_order(const outline_model& model) {
    std::vector<visit> order;
    std::vector<bool> seen(model.items.size(), false);
    std::vector<visit> stack = {{0, -1, 0}};
    seen[0] = true;
    while (!stack.empty()) {
        visit v = stack.back();
        stack.pop_back();
        order.push_back(v);
        // Children in order: push the chain, then reverse it onto the stack.
        std::vector<visit> children;
        for (int32_t c = model.items[static_cast<size_t>(v.item)].first_child;
             c >= 0 && !seen[static_cast<size_t>(c)];
             c = model.items[static_cast<size_t>(c)].next_sibling) {
            seen[static_cast<size_t>(c)] = true;
            children.push_back({c, v.item, v.level + 1});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

std::vector<int64_t> counts_for_open_level(const outline_model& model, int64_t open_level) {
    std::vector<visit> order = visits_in_order(model);
    // shown[i]: the descendants item i shows when it is open.
    std::vector<int64_t> shown(model.items.size(), 0);
    std::vector<int64_t> counts(model.items.size(), 0);
    for (size_t k = order.size(); k-- > 1;) {
        const visit& v = order[k];
        auto item = static_cast<size_t>(v.item);
        bool open = v.level <= open_level;
        counts[item] = open ? shown[item] : -shown[item];
        shown[static_cast<size_t>(v.parent)] += 1 + (open ? shown[item] : 0);
    }
    counts[0] = shown[0];
    return counts;
}
