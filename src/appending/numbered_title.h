// A bookmark title with its number in front, in the title's own encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbering/numbering.h"
#include "reading/outline_model.h"

// `number`, one space, then `old_title`: PDFDocEncoding bytes as they are,
// a UTF-16BE title (FE FF mark) with the number as UTF-16BE code units after
// the mark, a UTF-16LE title (FF FE) likewise with UTF-16LE units, a UTF-8
// title (EF BB BF mark) with the number after the mark.
// The first `drop` bytes after the mark (an old number) give way to it;
// with no number, nor a space, they are only taken away.
std::string numbered_title(std::string_view number, std::string_view old_title, int64_t drop = 0);

// The title item `i` of `model` is planned to read: with its number (or its
// old number taken away) when `changed`, else as it stands.
std::string planned_title(const outline_model& model, const numbering& numbers, size_t i,
                          bool changed);
