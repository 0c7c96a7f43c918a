/*
 * Reads a password from a file or from standard input, turning off a terminal's echo while it is
 * typed. read_password picks the source, and both ways end in first_line, which stops alike at a
 * line end, at end of file or on a read error. read_password therefore asks ferror afterwards; an
 * empty first line still counts as a password that was read.
 */
#include "front/password_input.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The first line of `in`, without its line end (LF or CR LF).
static std::string first_line(std::FILE* in) {
    std::string line;
    for (int c = std::getc(in); c != EOF && c != '\n'; c = std::getc(in))
        line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Asks on the terminal with its echo off, so that the password is not shown.
static std::string ask_terminal() {
    termios saved{};
    // `quiet` stays true only if both terminal calls succeed, so the settings are put back only
    // when they were changed.
    bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
    }
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::string line = first_line(stdin);
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    return line;
}

bool read_password(const std::string& source, std::string* password, std::string* error) {
    if (source == "-") {
        *password = ::isatty(STDIN_FILENO) ? ask_terminal() : first_line(stdin);
        if (!std::ferror(stdin)) return true;
        *error =
            std::string("cannot read the password from standard input: ") + std::strerror(errno);
        return false;
    }
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        *error = "cannot read the password file " + source + ": " + std::strerror(errno);
        return false;
    }
    *password = first_line(in);
    // Asked before fclose, after which the stream may no longer be used.
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) *error = "cannot read the password file " + source;
    return !failed;
}

bool is_standard_input(const std::string& name) {
    struct stat file {
    }, input{};
    // Compared by device and inode, so another path or a link to the same file matches; false when
    // either cannot be examined.
    return ::stat(name.c_str(), &file) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
           file.st_dev == input.st_dev && file.st_ino == input.st_ino;
}
