// The update path: numbers the outline of a PDF file in any layout by
// appending an incremental update, so that every byte of the input stays.
// The one place that chooses between its two readers: the fast reader
// first (src/lean/), and where it declines, the library's (src/library/).
// Nothing of the PDF library behind it shows through this header.
#pragma once

#include <string>
#include <string_view>

#include "appending/update_run.h"

// Numbers `image` (the whole file) by an appended update, read back before
// it is given (see run_library_update for what is refused and why). Files
// in today's layouts are read, written and checked by the lean path
// without the library; where it declines, the library's path reads the
// file from the start, and the run says why the lean path declined.
update_run run_update(std::string_view image, const update_settings& settings);

// The same with the library alone.
update_run run_general_update(std::string_view image, const update_settings& settings);

// The same with the lean path alone; `*declined` says whether it declined
// the file (the run's lean_declined why), `*fault` what failed where the read-back did.
update_run run_lean_update(std::string_view image, const update_settings& settings, bool* declined,
                           std::string* fault);

// True when the section the last startxref names is a cross-reference
// stream, read as the tool's own section check reads it.
bool ends_with_xref_stream(std::string_view image);
