// What every PDF reader holds a file to, and where readers look for what a
// file must hold: one home for the numbers the tool's readers and writers
// share. Standard library only (the in-place path builds on it).
#pragma once

#include <cstdint>

// The highest object number readers take (the standard's limit on indirect
// objects): a /Size, which counts the numbers from 0, is at most one more.
inline constexpr int64_t max_object_number = 8388607;

// The highest generation: a table's entry holds five digits of it.
inline constexpr int64_t max_generation = 65535;

// Readers take an object's header, "N G obj", from the offset its entry
// gives, white space and comments between its words and before them; the
// tool's readers look for its words among this many bytes from the offset.
inline constexpr int64_t object_header_reach = 1024;

// Readers look for %PDF- in the file's first bytes, this many.
inline constexpr int64_t header_window = 1024;

// A reader that takes the last startxref without repair finds it among the
// file's last bytes, this many.
inline constexpr int64_t startxref_tail = 1024;

// Readers take the number after a startxref keyword from no further on
// than this many bytes past the keyword (white space and comments between).
inline constexpr int64_t startxref_number_reach = 4096;
