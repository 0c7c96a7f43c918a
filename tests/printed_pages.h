// Pages of words for the printed-number tests, laid out line by line the way
// the page-text helper reports them, with a folding that stands in for ICU's
// on ASCII (lower case, hyphens and dashes removed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printed/page_text.h"

struct line_spec {
    std::string text;  // words split at spaces
    double font = 10;
    double y = 0;   // the line's top, y down
    double x = 72;  // its first word's left edge
};

std::string test_fold(std::string_view text);
page_words make_page(int32_t page, const std::vector<line_spec>& lines);
