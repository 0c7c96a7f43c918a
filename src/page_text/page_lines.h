// Which words of a page share a line, from the order poppler reads them in.
#pragma once

#include <vector>

#include "printed/page_text.h"

// Sets each word's line: a word continues the line of the word before it when
// both run the same way, it lies further along, and the two overlap across by
// half the smaller height; otherwise it begins the next line. Poppler reads a
// column's lines one after the other and then the next column, so a line never
// joins two columns.
void number_lines(std::vector<text_word>& words, const std::vector<int>& rotations);
