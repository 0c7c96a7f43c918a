#include "numbering/open_states.h"

std::vector<int64_t> counts_for_open_level(const outline_model& model, int64_t open_level) {
    // The walk that numbers the items and lists them, so that a loop or a
    // shared child in the links gives the counts of the tree they show.
    std::vector<tree_place> order = tree_order(model);
    // shown[k]: the descendants the item at place k shows when it is open.
    std::vector<int64_t> shown(order.size(), 0);
    std::vector<int64_t> counts(model.items.size(), 0);
    int64_t top = 0;
    for (size_t k = order.size(); k-- > 0;) {
        const tree_place& place = order[k];
        bool open = place.depth <= open_level;
        counts[static_cast<size_t>(place.index)] = open ? shown[k] : -shown[k];
        int64_t shows = 1 + (open ? shown[k] : 0);
        if (place.parent < 0) {
            top += shows;
        } else {
            shown[static_cast<size_t>(place.parent)] += shows;
        }
    }
    counts[0] = top;
    return counts;
}
