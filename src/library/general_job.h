// The library's path as one job: the general reader, the numbering, the
// update writer and the read-back, for a file in any layout. Nothing of the
// PDF library shows through this header.
#pragma once

#include <string_view>

#include "appending/update_run.h"

// Reads `image` (the whole file) with the general reader, numbers its
// outline and builds the update, then reads the output back (the tool's own
// reading of the new section, and the library's of the whole) and compares
// it with the input. No outline: no_bookmarks; a file that is damaged beyond
// a faithful update, needs a password or forbids assembly, or an output that
// does not read back as planned: refused, with the reason in `reason` and
// (as an "Error - " line) in `messages`. `bytes_signed`: the file's bytes
// show a signature, to which the library adds a signature field of its form.
update_run run_library_update(std::string_view image, const update_settings& settings,
                              bool bytes_signed);

// True when the library opens `image` and its form has a signature field.
bool library_finds_signature(std::string_view image);

// True when the general reader finds an outline with at least one item.
bool general_reader_finds_outline(std::string_view image);
