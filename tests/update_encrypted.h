// Strings encrypted as an old writer encrypted them, for fixtures the tests
// build: the PDF library's own key functions and cipher, nothing of it
// showing through this header.
#pragma once

#include <string>

// The standard security handler of revision 2 (RC4 of 40 bits), with the
// empty user password, permissions -4 and an empty first ID, as a writer
// that left /ID out of the trailer made its key.
struct rc4_40_handler {
    std::string owner_entry;  // /O, as bytes
    std::string user_entry;   // /U, as bytes
    std::string file_key;
};

rc4_40_handler rc4_40_with_empty_id(const std::string& owner_password);

// `text` encrypted for object `number`, generation 0.
std::string rc4_40_encrypted(const rc4_40_handler& handler, int number, const std::string& text);

// `bytes` in hexadecimal digits.
std::string hex_of(const std::string& bytes);
