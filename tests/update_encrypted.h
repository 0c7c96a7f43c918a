// Strings encrypted as a writer that left /ID out of the trailer encrypted
// them, for fixtures the tests build: the PDF library's own key functions
// and ciphers, nothing of the library showing through this header.
#pragma once

#include <string>

// The standard security handler of revision 2, 3 or 4 (RC4, or AES-128
// where `aes`), the empty user password, permissions -4 and an empty first
// ID, as such a writer made its key.
struct handler_without_id {
    int v = 1;
    int r = 2;
    int key_bytes = 5;
    bool aes = false;
    std::string owner_entry;  // /O, as bytes
    std::string user_entry;   // /U, as bytes
    std::string file_key;
};

handler_without_id handler_with_empty_id(int v, int r, int key_bytes, bool aes,
                                         const std::string& owner_password);

// `text` encrypted for object `number`, generation 0.
std::string encrypted_string(const handler_without_id& handler, int number,
                             const std::string& text);

// `bytes` in hexadecimal digits.
std::string hex_of(const std::string& bytes);
