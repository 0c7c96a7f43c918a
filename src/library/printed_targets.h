// Where each bookmark leads: its page and the top of its view, read with the
// general reader, for finding the number printed before its heading. Nothing
// of the PDF library shows through this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_password.h"
#include "base/run_status.h"

// One bookmark, the outline in tree order (pre-order).
struct printed_target {
    int64_t object_number = 0;
    int64_t generation = 0;
    int32_t parent = -1;   // index in the same vector; -1 for the top level
    int32_t page = -1;     // 0-based; -1: no destination, or a URI or another file
    bool has_top = false;  // the view gives a top (/XYZ with a top, /FitH, /FitBH, /FitR)
    double user_x = 0;     // the view's left (user space), 0 where it gives none
    double user_y = 0;     // its top (user space)
    std::string title;     // decoded to UTF-8
};

struct printed_targets {
    run_status status = run_status::ok;
    std::string reason;           // when not ok: one line
    bool needs_password = false;  // refused: no password given opened the file
    int32_t page_count = 0;       // the pages the reader finds through the page tree
    std::vector<printed_target> items;
};

// Reads the outline of `image` and each item's destination: its /Dest or its
// /A GoTo action's /D, an explicit destination or a name looked up in the
// catalog's /Dests or the /Names /Dests tree. Opens the file as the rest of
// the tool does, with the password when given.
printed_targets read_printed_targets(std::string_view image, const file_password& password);
