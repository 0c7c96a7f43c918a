#include "base/message_log.h"

#include <cstdarg>

#include "base/shown_text.h"

// The text of a message after `head`, without its line end.
static std::string body_after(std::string_view message, std::string_view head) {
    std::string_view body = message.substr(head.size());
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    return std::string(body);
}

// A message is a diagnostic by how it begins, as the stages write it.
static void note_diagnostic(message_log* log, std::string_view message) {
    if (message.substr(0, warning_head.size()) == warning_head) {
        // A warning given for every title (a Unicode one, say) is kept once
        // a run of them, not a million times.
        std::string body = body_after(message, warning_head);
        if (log->warnings.empty() || log->warnings.back() != body)
            log->warnings.push_back(std::move(body));
    } else if (message.substr(0, refusal_head.size()) == refusal_head) {
        log->refusal = body_after(message, refusal_head);
    }
}

// Keeps the words of a message, and echoes them.
static void add_words(message_log* log, const std::string& bytes) {
    note_diagnostic(log, bytes);
    log->text += bytes;
    if (log->echo) {
        std::fwrite(bytes.data(), 1, bytes.size(), log->echo);
        std::fflush(log->echo);
    }
}

static void add_event(message_log* log, event_kind kind, std::string text) {
    log_event event;
    event.kind = kind;
    event.text = std::move(text);
    log->events.push_back(std::move(event));
}

void log_bytes(message_log* log, const std::string& bytes) {
    add_words(log, bytes);
    add_event(log, event_kind::line, bytes);
}

// Expands the printf-style text into `text`; false when the C library cannot.
static bool vprintf_text(const char* format, va_list args, std::string* text) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    if (needed < 0) {
        va_end(copy);
        return false;
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        text->assign(small, static_cast<size_t>(needed));
    } else {
        text->resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text->data(), text->size(), format, copy);
        text->resize(static_cast<size_t>(needed));
    }
    va_end(copy);
    return true;
}

std::string printf_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    vprintf_text(format, args, &text);
    va_end(args);
    return text;
}

void log_message(message_log* log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    bool expanded = vprintf_text(format, args, &text);
    va_end(args);
    if (expanded) log_bytes(log, text);
}

// The text as one line: line breaks become spaces.
static std::string flattened(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

static void log_diagnostic(message_log* log, event_kind kind, std::string_view head,
                           const std::string& text) {
    std::string body = flattened(text);
    std::string words(head);
    words += body;
    words += '\n';
    add_words(log, words);
    add_event(log, kind, std::move(body));
}

void log_warning(message_log* log, const std::string& text) {
    log_diagnostic(log, event_kind::warning, warning_head, text);
}

void log_refusal(message_log* log, const std::string& reason) {
    log_diagnostic(log, event_kind::refusal, refusal_head, reason);
}

void log_step(message_log* log, run_step step, int64_t number) {
    log_event event;
    event.kind = event_kind::step;
    event.step = step;
    event.number = number;
    log->events.push_back(std::move(event));
}

void log_unicode_title(message_log* log, const std::string& utf8) {
    if (log->warnings.empty() || log->warnings.back() != unicode_warning)
        log->warnings.emplace_back(unicode_warning);
    add_event(log, event_kind::unicode_title, shown_text(utf8));
}
