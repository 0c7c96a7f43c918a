// Where every stage writes its progress lines and diagnostics.
#pragma once

#include <cstdio>
#include <string>

// Messages are kept in `text`; when `echo` is set they are also written there
// and flushed at once, so a console user sees each line the moment it exists.
struct message_log {
    std::string text;
    std::FILE* echo = nullptr;
};

// Appends one printf-style message to `log`.
void log_message(message_log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends raw bytes (which may hold zero bytes) to `log`.
void log_bytes(message_log* log, const std::string& bytes);
