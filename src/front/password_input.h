// The password of --password-file: the first line of a file, or of standard
// input, asked without echo when that is a terminal.
#pragma once

#include <string>

// Reads the password from the file `source` ("-": standard input), without
// its line end. False, with the reason in `error`, when it cannot be read.
bool read_password(const std::string& source, std::string* password, std::string* error);

// True when the file `name` is standard input itself.
bool is_standard_input(const std::string& name);
