#include "front/dialogue_lines.h"

#include <array>
#include <cinttypes>
#include <string_view>

namespace {
// One event's lines as pieces of text (unused ones empty), among them the
// digits of its number where it has one.
struct event_line {
    std::array<std::string_view, 5> pieces;
    char digits[24] = "";
};
}  // namespace

// The step lines as the dialogue has always printed them, pinned by its
// tests; "succesfully" is its word since its first version, kept as scripts
// read it.
static std::string_view fixed_line(run_step step) {
    switch (step) {
        case run_step::parsing: return "Parsing input file\n";
        case run_step::found_none: return "No bookmarks found!\n";
        case run_step::updating_tree: return "Updating bookmark tree\n";
        case run_step::tree_built: return "New bookmark tree built succesfully\n";
        case run_step::updating_image: return "Updating bookmark image\n";
        case run_step::section_grown: return "";
        case run_step::updating_xrefs: return "Updating cross references\n";
    }
    return "";
}

static void word_step(const log_event& event, event_line* line) {
    if (event.step != run_step::section_grown) {
        line->pieces = {fixed_line(event.step)};
        return;
    }
    std::snprintf(line->digits, sizeof line->digits, "%" PRId64, event.number);
    line->pieces = {"New bookmark section is ", line->digits, " bytes larger\n"};
}

static void word_event(const log_event& event, event_line* line) {
    switch (event.kind) {
        case event_kind::step: return word_step(event, line);
        case event_kind::warning: line->pieces = {warning_head, event.text, "\n"}; return;
        case event_kind::refusal: line->pieces = {refusal_head, event.text, "\n"}; return;
        case event_kind::unicode_title:
            // The title follows its warning, as the dialogue has always printed it.
            line->pieces = {warning_head, unicode_warning,
                            "\nFound closing paren\nUnicode string is :", event.text, ": \n"};
            return;
        case event_kind::line: line->pieces = {event.text}; return;
    }
}

static void append_line(const event_line& line, std::string* text) {
    for (std::string_view piece : line.pieces) *text += piece;
}

std::string step_line(run_step step, int64_t number) {
    log_event event;
    event.kind = event_kind::step;
    event.step = step;
    event.number = number;
    event_line line;
    word_event(event, &line);
    std::string text;
    append_line(line, &text);
    return text;
}

void print_in_place_lines(const message_log& log, std::FILE* out) {
    for (const log_event& event : log.events) {
        event_line line;
        word_event(event, &line);
        for (std::string_view piece : line.pieces)
            if (!piece.empty()) std::fwrite(piece.data(), 1, piece.size(), out);
    }
}

std::string in_place_lines(const message_log& log) {
    std::string text;
    for (const log_event& event : log.events) {
        event_line line;
        word_event(event, &line);
        append_line(line, &text);
    }
    return text;
}
