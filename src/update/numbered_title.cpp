#include "update/numbered_title.h"

std::string numbered_title(std::string_view number, std::string_view old_title) {
    std::string head = std::string(number) + " ";
    if (old_title.substr(0, 2) == "\xFE\xFF") {
        std::string title = "\xFE\xFF";
        // The number is ASCII, so each of its bytes is one code unit.
        for (char c : head) {
            title += '\0';
            title += c;
        }
        title += old_title.substr(2);
        return title;
    }
    if (old_title.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string("\xEF\xBB\xBF") + head + std::string(old_title.substr(3));
    return head + std::string(old_title);
}
