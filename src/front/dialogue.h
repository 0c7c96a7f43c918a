// The console dialogue: the file name and the three settings, read as one
// stream of answers in which text a question could not use stays pending.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "front/run_settings.h"

// Reads the rest of the current line, without its newline, cut at a zero
// byte. False when not even one character was read.
bool read_name_line(std::FILE* in, std::string* name);

// Skips white space and reads one word; stores its first character. False
// at end of input.
bool read_word_start(std::FILE* in, char* first);

// Skips white space and reads a decimal integer with an optional sign,
// wrapping modulo 2^32. False when there is none; the text stays pending.
bool read_integer(std::FILE* in, int32_t* value);

// Prints the three questions to `out` and reads their answers from `in`.
run_settings ask_settings(std::FILE* in, std::FILE* out);
