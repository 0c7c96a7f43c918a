// Numbering one loaded file, for either front: the choice of path, the
// numbering, the check, the output and its rename. The outcome comes back as
// data, from which the dialogue prints its fixed lines and the command line
// its one line a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_password.h"
#include "base/message_log.h"
#include "base/path_outcome.h"
#include "base/run_status.h"
#include "numbering/numbering.h"
#include "printed/as_printed.h"
#include "reading/input_image.h"

enum class number_path { in_place, update };

// In place where the in-place reader read the file (`in_place_read` ok) and
// it holds no signature; by an appended update everywhere else, and always
// with `append`.
number_path choose_path(bool append, bool is_signed, run_status in_place_read);

struct file_request {
    numbering_rules rules;
    std::string target;            // the output's name
    bool append = false;           // the update path even where the rewrite in place would do
    bool list = false;             // number, but write nothing: give the listing
    bool refuse_numbered = false;  // nothing written where most titles look numbered already
    // The output replaces the input, `target` being the file itself (where
    // a symbolic link points), with its owner, group and permission bits.
    bool replace_input = false;
    file_password password;  // opens an encrypted file, as its user or owner password
    // The numbers the headings print (see as_printed.h) in place of those by position.
    bool as_printed = false;
};

// What --as-printed found, besides the bookmarks' own outcomes.
enum class printed_outcome {
    not_asked,
    numbered,    // some bookmarks take their printed numbers
    already,     // every number taken is in its title already: nothing written
    none_found,  // no number could be taken: nothing written
};

// Which step of writing the output failed; `changed`: the file to replace
// is no longer the one read.
enum class output_step { none, is_input, changed, create, write };

// How the file begins: a PDF file's header lies in its first 1024 bytes.
enum class file_start { pdf_header, empty, no_header };

struct file_result {
    // The status, the reason, the warnings, the titles numbered, and what
    // the update path found (signature, password, repair, fast reader), as
    // the path that ran gave them.
    path_outcome outcome;
    bool path_ran = false;                     // one of the paths took the file
    number_path path = number_path::in_place;  // the path that ran
    int error_number = 0;  // input_error, output_error: the system's error number, 0 if none
    output_step failed_step = output_step::none;  // output_error: which step
    bool already_numbered = false;                // refused as numbered already (refuse_numbered)
    int64_t looking_numbered = 0;  // of the titles numbered, those that began with a number
    int64_t size_change = 0;       // in place: the output's size less the input's; update: its size
    bool in_place_found_none = false;           // the in-place reader found no outline item
    file_start start = file_start::pdf_header;  // how the file begins
    // What the in-place stages reported (their steps, sizes and diagnostics,
    // in order) when that path ran, from which the dialogue prints its
    // lines; the caller may hold it for its out-of-memory handler.
    message_log in_place_log;
    std::string listing;  // list: the outline as it would be numbered
    printed_outcome printed = printed_outcome::not_asked;
    as_printed_result printed_found;  // as_printed: each bookmark's outcome
};

// Numbers the file `name`, loaded as `loaded`, as `request` says, into
// `result`. The image is left unchanged; the output, when written, is
// renamed into place only once complete and checked.
void number_file(const std::string& name, const input_image& loaded, const file_request& request,
                 file_result* result);
