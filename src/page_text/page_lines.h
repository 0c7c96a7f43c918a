// Which words of a page share a line, from the order poppler reads them in.
#pragma once

#include <string>
#include <vector>

#include "printed/page_text.h"

// Sets each word's line: a word continues the line of the word before it when
// both run the same way, it lies further along, and the two overlap across by
// half the smaller height; otherwise it begins the next line. Poppler reads a
// column's lines one after the other and then the next column, so a line never
// joins two columns.
void number_lines(std::vector<text_word>& words, const std::vector<int>& rotations);

// Poppler ends a word at each change of font, so small capitals come as "W"
// "HERE": a word with no space after it that the next on its line touches
// runs on into it, as poppler's own text shows them ("WHERE"). `texts` are
// the words' UTF-16 texts, joined alike; the boxes cover both, the font size
// is the larger. Call after number_lines.
void join_run_on_words(std::vector<text_word>& words, std::vector<std::u16string>& texts,
                       const std::vector<bool>& space_after, const std::vector<int>& rotations);
