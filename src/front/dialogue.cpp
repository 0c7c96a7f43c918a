/*
 * Reads the console answers as one stream. The readers push back the character that ended them,
 * and those for words and numbers skip leading white space, so a line end left by one question is
 * passed over by the next. When no word or number can be read the caller's variable is untouched,
 * which lets ask_settings keep its defaults.
 */
#include "front/dialogue.h"

#include <cctype>

bool read_name_line(std::FILE* in, std::string* name) {
    name->clear();
    bool cut = false;
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
        if (c == '\n') {
            std::ungetc(c, in);
            break;
        }
        // The rest of the line is still read after a zero byte, so it cannot turn into the next
        // answer.
        if (c == '\0') cut = true;
        if (!cut) name->push_back(static_cast<char>(c));
    }
    // Answers typed or saved on Windows end their lines in CR LF.
    if (!name->empty() && name->back() == '\r') name->pop_back();
    return !name->empty();
}

static int skip_space(std::FILE* in) {
    int c = std::getc(in);
    while (c != EOF && std::isspace(c)) c = std::getc(in);
    return c;
}

bool read_word_start(std::FILE* in, char* first) {
    int c = skip_space(in);
    if (c == EOF) return false;
    *first = static_cast<char>(c);
    // Only the first character decides; the rest of the word is read, not kept.
    while (c != EOF && !std::isspace(c)) c = std::getc(in);
    if (c != EOF) std::ungetc(c, in);
    return true;
}

bool read_integer(std::FILE* in, int32_t* value) {
    int c = skip_space(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(in);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF) std::ungetc(c, in);
        return false;
    }
    // Unsigned arithmetic wraps where signed overflow would be undefined: 4294967297 becomes 1,
    // and -5 becomes 4294967291, which converts to -5.
    uint32_t magnitude = 0;
    for (; c != EOF && std::isdigit(c); c = std::getc(in))
        magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
    if (c != EOF) std::ungetc(c, in);
    uint32_t bits = negative ? 0u - magnitude : magnitude;
    *value = static_cast<int32_t>(bits);
    return true;
}

static void say(std::FILE* out, const char* text) {
    std::fputs(text, out);
    std::fflush(out);
}

run_settings ask_settings(std::FILE* in, std::FILE* out) {
    run_settings settings;
    say(out, "\nClose all bookmarks (Y/n)? ");
    char first = 'Y';
    if (read_word_start(in, &first)) settings.close_all = first != 'n' && first != 'N';
    say(out, "\nSome files have bookmarks before section 1, e.g. for the table\n");
    say(out, "of contents.  These can be skipped over.\n");
    say(out, "How many bookmarks to skip at the front: ");
    // Given "abc", this leaves skip_count as it was and the text pending, so the next number read
    // fails on it too.
    read_integer(in, &settings.skip_count);
    say(out, "\nSome files have annexes that should be numbered A, A.1, B, B.1...\n");
    say(out, "(use 0 for no annexes)\n");
    say(out, "Last decimal top-level number before numbering as annexes: ");
    read_integer(in, &settings.last_decimal);
    if (settings.last_decimal == 0) settings.last_decimal = no_annexes_last_decimal;
    return settings;
}
