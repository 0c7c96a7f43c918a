#include "appending/update_messages.h"

#include <cstdio>

std::string printable(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            line += c;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", b);
        line += escape;
    }
    return line;
}

run_status refuse(const std::string& reason, message_log* messages) {
    log_refusal(messages, printable(reason));
    return run_status::refused;
}

run_status refuse(const std::string& reason, const std::string& library_text,
                  message_log* messages) {
    return refuse(reason + "; the PDF library says: " + library_text, messages);
}

void add_warning(const std::string& text, message_log* messages) {
    log_warning(messages, printable(text));
}
