/*
 * Formats a message into a string of its exact length and passes it to log_bytes, which does the
 * appending and echoing.
 */
#include "reading/message_log.h"

#include <cstdarg>
#include <vector>

void log_bytes(message_log* log, const std::string& bytes) {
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
    // The first vsnprintf uses up args, so formatting again needs this copy.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    std::string text;
    // The count leaves out the closing zero: 511 bytes still fit in small, 512 take the vector.
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else {
        std::vector<char> big(static_cast<size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        text.assign(big.data(), static_cast<size_t>(needed));
    }
    va_end(copy);
    log_bytes(log, text);
}
