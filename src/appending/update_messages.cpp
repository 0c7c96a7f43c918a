/*
 * Passes every refusal and warning through shown_text before logging it, and hands refusing
 * callers the status to return.
 */
#include "appending/update_messages.h"

#include "base/shown_text.h"

std::string printable(std::string_view text) { return shown_text(text); }

run_status refuse(const std::string& reason, message_log* messages) {
    log_refusal(messages, printable(reason));
    return run_status::refused;
}

run_status refuse(const std::string& reason, const std::string& library_text,
                  message_log* messages) {
    // Joined first, so the library's words are escaped along with the reason.
    return refuse(reason + "; the PDF library says: " + library_text, messages);
}

void add_warning(const std::string& text, message_log* messages) {
    log_warning(messages, printable(text));
}
