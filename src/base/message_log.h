// Where every stage reports what it did: its steps, its diagnostics and its
// other lines, kept as data in the order reported, and in words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// How a diagnostic's line begins.
constexpr std::string_view warning_head = "WARNING: ";
constexpr std::string_view refusal_head = "Error - ";

// The steps of a run that a stage reports as it reaches them; the front
// that prints them words them.
enum class run_step {
    parsing,
    found_none,  // no outline item was found
    updating_tree,
    tree_built,
    updating_image,
    section_grown,  // the new outline section is measured: `number` bytes larger
    updating_xrefs,
};

enum class event_kind {
    step,
    warning,        // text: the warning, one line, without its head and line end
    refusal,        // text: the reason, likewise
    unicode_title,  // text: a title read as UTF-16, in UTF-8, shown; a warning of its own
    line,           // text: a line as the stage wrote it, line end included
};

struct log_event {
    event_kind kind = event_kind::line;
    run_step step = run_step::parsing;  // kind step
    int64_t number = 0;                 // step section_grown: the size change
    std::string text;
};

// `events` holds everything reported, in order. `text` holds what was
// written in words (diagnostics with their heads, lines), not the steps or
// the titles: those only the front words. When `echo` is set the words are
// also written there and flushed at once, so a console user sees each line
// the moment it exists. The diagnostics are also kept apart, so that a
// caller learns why a stage refused without reading the text back.
struct message_log {
    std::string text;
    std::FILE* echo = nullptr;
    std::vector<log_event> events;
    // Each warning's text, without its head and line end; one given several
    // times in a row is kept once.
    std::vector<std::string> warnings;
    std::string refusal;  // the last refusal's reason, likewise
};

// The printf-style text, as a string.
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends one printf-style message to `log`.
void log_message(message_log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends raw bytes (which may hold zero bytes) to `log`.
void log_bytes(message_log* log, const std::string& bytes);

// Appends "WARNING: TEXT" or "Error - REASON" as one line; line breaks in
// the text become spaces.
void log_warning(message_log* log, const std::string& text);
void log_refusal(message_log* log, const std::string& reason);

// Reports that the run reached `step`; `number` as log_event's.
void log_step(message_log* log, run_step step, int64_t number = 0);

// Reports a title read as UTF-16, given in UTF-8, and warns of it. Only the
// event is kept, once a title: an outline of a million such titles is
// told in its events alone.
void log_unicode_title(message_log* log, const std::string& utf8);

// The warning that a Unicode title gives.
constexpr std::string_view unicode_warning = "found a Unicode string";
