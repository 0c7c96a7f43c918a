// The command line: options in the usual GNU form and the files to number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_password.h"

struct command_options {
    bool close_all = false;     // -c: every bookmark closed
    int32_t skip_count = 0;     // -s N: leading bookmarks left unnumbered
    int32_t annexes_after = 0;  // -a N: the top-level bookmark after N is annex A; 0: none
    std::string output;         // -o FILE: the output's name, with one input only
    bool list = false;          // -l: print the numbered outline, write nothing
    bool append = false;        // --append: always number by an appended update
    bool renumber = false;      // --renumber: replace the numbers titles begin with
    bool force = false;         // -f: number titles that look numbered already
    bool quiet = false;         // -q: nothing on standard output
    bool verbose = false;       // -v: each file's path, and why the lean reader declined, on stderr
    bool help = false;
    bool version = false;
    int32_t depth = 0;                    // --depth N: only levels 1 to N numbered; 0: all
    int32_t from_level = 1;               // --from-level N: levels above N unnumbered
    std::vector<std::string> unnumbered;  // --unnumbered REGEX, each given
    std::string annex_word;               // --annex-word WORD
    bool dot = false;                     // --dot: numbers end with a dot
    int32_t start = 1;                    // --start N: the first top-level number
    int32_t open_level = -1;              // --open-level N; -1: states kept
    bool in_place = false;                // -i: each FILE becomes its numbered version
    file_password password;               // --password PASSWORD, or read from --password-file
    std::string password_file;            // --password-file FILE; "-": standard input
    bool strip = false;                   // --strip: take the numbers away
    std::string strip_clash;    // the first option given that --strip cannot take, as written
    bool as_printed = false;    // --as-printed: the numbers the headings print
    std::string printed_clash;  // the first option given that --as-printed cannot take
    bool check = false;         // --check: report titles that disagree with their headings
    std::string check_clash;    // the first option given that --check cannot take
    std::vector<std::string> files;
};

// Reads `args` (the arguments after the program's name) into `options`.
// False on a usage error, with its one-line description in `error`.
bool parse_command_line(const std::vector<std::string>& args, command_options* options,
                        std::string* error);

// The text of --help.
std::string help_text();

// The text of --version.
std::string version_text();
