#include "base/message_log.h"

#include <cstdarg>
#include <string_view>

namespace {
constexpr std::string_view warning_head = "WARNING: ";
constexpr std::string_view refusal_head = "Error - ";
}  // namespace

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

void log_bytes(message_log* log, const std::string& bytes) {
    note_diagnostic(log, bytes);
    log->text += bytes;
    if (log->echo) {
        std::fwrite(bytes.data(), 1, bytes.size(), log->echo);
        std::fflush(log->echo);
    }
}

void log_message(message_log* log, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    std::string text;
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else {
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(copy);
    log_bytes(log, text);
}

static std::string one_line(std::string_view head, const std::string& text) {
    std::string line(head);
    line += text;
    for (size_t i = head.size(); i < line.size(); ++i)
        if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
    return line + "\n";
}

void log_warning(message_log* log, const std::string& text) {
    log_bytes(log, one_line(warning_head, text));
}

void log_refusal(message_log* log, const std::string& reason) {
    log_bytes(log, one_line(refusal_head, reason));
}
