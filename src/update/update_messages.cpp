#include "update/update_messages.h"

run_status refuse(const std::string& reason, std::string* messages) {
    *messages += "Error - " + reason + "\n";
    return run_status::refused;
}

void add_warning(const std::string& text, std::string* messages) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    *messages += "WARNING: " + line + "\n";
}
