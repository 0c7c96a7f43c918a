// The password to open an encrypted file with, carried whole from the
// command line to every reader, as the numbering rules are. No message
// quotes it.
#pragma once

#include <string>

struct file_password {
    bool given = false;  // else the empty user password is tried
    std::string text;    // as given (UTF-8 for revisions 5 and 6)
};
