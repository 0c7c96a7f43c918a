#include "printed/page_text.h"

double to_text_space_top(const page_geometry& g, double user_x, double user_y) {
    // Turning the page clockwise brings to its top, in turn: the crop box's top
    // edge (0), its left edge (90), its bottom edge (180) and its right edge (270).
    switch (g.rotate) {
        case 90: return user_x - g.crop_x0;
        case 180: return user_y - g.crop_y0;
        case 270: return g.crop_x1 - user_x;
        default: return g.crop_y1 - user_y;
    }
}
