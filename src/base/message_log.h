// Where every stage writes its progress lines and diagnostics.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Messages are kept in `text`; when `echo` is set they are also written there
// and flushed at once, so a console user sees each line the moment it exists.
// The diagnostics among them are also kept as data, as they are logged, so
// that a caller learns why a stage refused without reading the text back.
struct message_log {
    std::string text;
    std::FILE* echo = nullptr;
    // Each "WARNING: " message's text, without its line end; one given
    // several times in a row is kept once.
    std::vector<std::string> warnings;
    std::string refusal;  // the last "Error - " message's reason, likewise
};

// Appends one printf-style message to `log`.
void log_message(message_log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends raw bytes (which may hold zero bytes) to `log`.
void log_bytes(message_log* log, const std::string& bytes);

// Appends "WARNING: TEXT" or "Error - REASON" as one line; line breaks in
// the text become spaces.
void log_warning(message_log* log, const std::string& text);
void log_refusal(message_log* log, const std::string& reason);
