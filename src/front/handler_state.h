// What the out-of-memory and signal handlers need, in the one place the run
// keeps it up to date: the message to print, where, the lines the dialogue
// holds back, and the temporary output to remove.
#pragma once

#include <string>

#include "base/message_log.h"

// The message and the descriptor the out-of-memory handler writes to.
void set_out_of_memory_message(const char* message, int fd);

// What the in-place stages reported that the dialogue has not printed yet;
// the out-of-memory handler prints its lines first. `log` must outlive the
// run, or be unset with nullptr.
void hold_lines_for_handlers(const message_log* log);

// The temporary output being written; "" once it is renamed or removed.
void note_temporary_output(const std::string& path);

// Installs the handlers: out of memory ends the process with status 1 after
// its message; SIGINT, SIGTERM and SIGHUP remove the temporary output first.
void install_handlers();
