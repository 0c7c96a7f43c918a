// The folding under which a title is compared with the words of its page.
#pragma once

#include <string>
#include <string_view>

// NFKC case folding (which also splits ligatures), every hyphen and dash
// (U+002D, U+00AD, U+2010-2015) removed, apostrophes and quotation marks as
// one ('), runs of white space as one space, none at either end. Invalid
// UTF-8 folds as U+FFFD.
std::string fold_text(std::u16string_view text);
std::string fold_utf8(std::string_view text);
