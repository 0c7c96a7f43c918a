#include "update_encrypted.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

rc4_handler rc4_with_empty_id(int v, int r, int key_bytes, const std::string& owner_password) {
    rc4_handler handler;
    handler.v = v;
    handler.r = r;
    handler.key_bytes = key_bytes;
    QPDF::compute_encryption_O_U("", owner_password.c_str(), v, r, key_bytes, -4, true, "",
                                 handler.owner_entry, handler.user_entry);
    QPDF::EncryptionData data(v, r, key_bytes, -4, handler.owner_entry, handler.user_entry, "", "",
                              "", "", true);
    handler.file_key = QPDF::compute_encryption_key("", data);
    return handler;
}

std::string rc4_encrypted(const rc4_handler& handler, int number, const std::string& text) {
    std::string key =
        QPDF::compute_data_key(handler.file_key, number, 0, false, handler.v, handler.r);
    auto crypto = QPDFCryptoProvider::getImpl();
    std::string out(text.size(), '\0');
    crypto->RC4_init(reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()));
    crypto->RC4_process(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                        reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::string hex_of(const std::string& bytes) { return QUtil::hex_encode(bytes); }
