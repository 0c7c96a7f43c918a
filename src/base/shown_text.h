// Text from a file (a title, a library's words) or from the user (a file
// name) as it may be shown on a terminal: never as bytes that drive it.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte or character that a terminal would act on or that
// reorders what follows written as an escape: C0 controls and DEL as \xNN,
// bytes that are not UTF-8 likewise, C1 controls and the bidirectional
// formatting characters as \u{NNNN}. Everything else, other UTF-8 among it,
// stands as it is, so that an ordinary title or name shows unchanged.
std::string shown_text(std::string_view text);
