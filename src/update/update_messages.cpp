/*
 * Logs a refusal and returns its status in one call; warnings only log.
 */
#include "update/update_messages.h"

run_status refuse(const std::string& reason, message_log* messages) {
    log_refusal(messages, reason);
    return run_status::refused;
}

void add_warning(const std::string& text, message_log* messages) { log_warning(messages, text); }
