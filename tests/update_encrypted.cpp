/*
 * Makes encrypted strings for test fixtures in two steps: a handler is filled with its password
 * entries and file key, then each string is encrypted under a key derived from that file key.
 */
#include "update_encrypted.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QUtil.hh>

#include "lean/lean_crypt.h"

handler_without_id handler_with_empty_id(int v, int r, int key_bytes, bool aes,
                                         const std::string& owner_password) {
    handler_without_id handler;
    handler.v = v;
    handler.r = r;
    handler.key_bytes = key_bytes;
    handler.aes = aes;
    // This must run first: the file key below is derived from the owner entry it fills in.
    QPDF::compute_encryption_O_U("", owner_password.c_str(), v, r, key_bytes, -4, true, "",
                                 handler.owner_entry, handler.user_entry);
    QPDF::EncryptionData data(v, r, key_bytes, -4, handler.owner_entry, handler.user_entry, "", "",
                              "", "", true);
    handler.file_key = QPDF::compute_encryption_key("", data);
    return handler;
}

std::string encrypted_string(const handler_without_id& handler, int number,
                             const std::string& text) {
    // The object number goes into the key, so equal texts in different objects are encrypted under
    // different keys.
    std::string key =
        QPDF::compute_data_key(handler.file_key, number, 0, handler.aes, handler.v, handler.r);
    std::string out;
    encrypt_bytes(handler.aes ? crypt_method::aes : crypt_method::rc4, key, text, &out);
    return out;
}

std::string hex_of(const std::string& bytes) { return QUtil::hex_encode(bytes); }
