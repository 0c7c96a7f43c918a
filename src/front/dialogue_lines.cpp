#include "front/dialogue_lines.h"

#include <cinttypes>
#include <string_view>

namespace {
// One event's line in up to three pieces, the middle one the number's
// digits where there is one.
struct event_line {
    std::string_view head;
    std::string_view body;
    std::string_view tail;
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

static void word_event(const log_event& event, event_line* line) {
    switch (event.kind) {
        case event_kind::step:
            if (event.step != run_step::section_grown) {
                line->head = fixed_line(event.step);
                return;
            }
            std::snprintf(line->digits, sizeof line->digits, "%" PRId64, event.number);
            line->head = "New bookmark section is ";
            line->body = line->digits;
            line->tail = " bytes larger\n";
            return;
        case event_kind::warning:
            line->head = warning_head;
            line->body = event.text;
            line->tail = "\n";
            return;
        case event_kind::refusal:
            line->head = refusal_head;
            line->body = event.text;
            line->tail = "\n";
            return;
        case event_kind::unicode_title:
            // Printed after the Unicode warning, as the dialogue always has.
            line->head = "Found closing paren\nUnicode string is :";
            line->body = event.text;
            line->tail = ": \n";
            return;
        case event_kind::line: line->body = event.text; return;
    }
}

std::string step_line(run_step step, int64_t number) {
    log_event event;
    event.kind = event_kind::step;
    event.step = step;
    event.number = number;
    event_line line;
    word_event(event, &line);
    std::string text(line.head);
    text += line.body;
    text += line.tail;
    return text;
}

void print_in_place_lines(const message_log& log, std::FILE* out) {
    for (const log_event& event : log.events) {
        event_line line;
        word_event(event, &line);
        for (std::string_view piece : {line.head, line.body, line.tail})
            std::fwrite(piece.data(), 1, piece.size(), out);
    }
}

std::string in_place_lines(const message_log& log) {
    std::string text;
    for (const log_event& event : log.events) {
        event_line line;
        word_event(event, &line);
        text += line.head;
        text += line.body;
        text += line.tail;
    }
    return text;
}
