// How a stage, and so the run, ended. Only main turns this into an exit status.
#pragma once

enum class run_status {
    ok,
    input_error,   // the input could not be opened or read
    output_error,  // the output could not be created or written
    no_bookmarks,  // no outline item was found
    refused,       // the file cannot be numbered without damage
    out_of_memory,
    no_first_item,  // the outline root names no first item
};
