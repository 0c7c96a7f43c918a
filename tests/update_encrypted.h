// Strings encrypted as an old writer encrypted them, for fixtures the tests
// build: the PDF library's own key functions and cipher, nothing of it
// showing through this header.
#pragma once

#include <string>

// The standard security handler with RC4 (V 1 and R 2 with a 40-bit key,
// or V 2 and R 3 with a longer one), the empty user password, permissions
// -4 and an empty first ID, as a writer that left /ID out of the trailer
// made its key.
struct rc4_handler {
    int v = 1;
    int r = 2;
    int key_bytes = 5;
    std::string owner_entry;  // /O, as bytes
    std::string user_entry;   // /U, as bytes
    std::string file_key;
};

rc4_handler rc4_with_empty_id(int v, int r, int key_bytes, const std::string& owner_password);

// `text` encrypted for object `number`, generation 0.
std::string rc4_encrypted(const rc4_handler& handler, int number, const std::string& text);

// `bytes` in hexadecimal digits.
std::string hex_of(const std::string& bytes);
