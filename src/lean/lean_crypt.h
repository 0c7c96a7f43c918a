// The standard security handler for the lean reader and writer: the file
// key from the password, each object's key, and the ciphers. The PDF
// library does the work (its password checks and ciphers); nothing of it
// shows through this header, and nothing it throws leaves lean_crypt.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_password.h"

// How strings or streams are encrypted.
enum class crypt_method : uint8_t { none, rc4, aes, aes256 };

struct lean_crypt {
    bool encrypted = false;
    crypt_method strings = crypt_method::none;
    crypt_method streams = crypt_method::none;
    int v = 0;
    int r = 0;
    std::string file_key;
    bool unmatched = false;  // the password given did not match; the empty one opened it
};

// Opens the file's encryption from its /Encrypt dictionary and /ID array as
// the file writes them (`id_array` empty where the trailer has no /ID), with `password` (when
// given: as it stands, then in PDFDocEncoding) or the empty user password. False when no password
// opens it, the handler is not the standard one, a method is unknown, the permissions forbid
// changing the bookmarks without the owner password, or anything else goes wrong: the general
// reader then reads the file.
bool open_lean_crypt(std::string_view encrypt_dict, std::string_view id_array,
                     const file_password& password, lean_crypt* crypt);

// The key of object `number` `generation` for `method`.
std::string object_key(const lean_crypt& crypt, crypt_method method, int64_t number,
                       int64_t generation);

// `bytes` decrypted; false when they do not decrypt (AES of a wrong length
// or padding).
bool decrypt_bytes(crypt_method method, const std::string& key, std::string_view bytes,
                   std::string* out);

// `bytes` encrypted (AES with a random vector first).
bool encrypt_bytes(crypt_method method, const std::string& key, std::string_view bytes,
                   std::string* out);
