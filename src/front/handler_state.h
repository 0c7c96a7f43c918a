// What the out-of-memory and signal handlers need, in the one place the run
// keeps it up to date: the message to print, where, the lines the dialogue
// holds back, and the temporary output to remove.
#pragma once

#include <string>

#include "base/message_log.h"

// The message and the descriptor the out-of-memory handler writes to.
void set_out_of_memory_message(const char* message, int fd);

// The message and the descriptor of the handler of a fault in the mapped
// input, and the status it ends the process with: another process cut the
// file short while it was being read, so its pages past the new end are gone.
void set_cut_short_message(const char* message, int fd, int status);

// What the in-place stages reported that the dialogue has not printed yet;
// the out-of-memory handler prints its lines first. `log` must outlive the
// run, or be unset with nullptr.
void hold_lines_for_handlers(const message_log* log);

// The temporary output being written; "" once it is renamed or removed.
void note_temporary_output(const std::string& path);

// Installs the handlers: out of memory ends the process with status 1 after
// its message, and a fault in the mapped input with the cut-short message and
// its status, each removing the temporary output; SIGINT, SIGTERM and SIGHUP
// remove it first.
void install_handlers();
