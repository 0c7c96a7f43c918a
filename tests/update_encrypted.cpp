#include "update_encrypted.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

rc4_40_handler rc4_40_with_empty_id(const std::string& owner_password) {
    rc4_40_handler handler;
    QPDF::compute_encryption_O_U("", owner_password.c_str(), 1, 2, 5, -4, true, "",
                                 handler.owner_entry, handler.user_entry);
    QPDF::EncryptionData data(1, 2, 5, -4, handler.owner_entry, handler.user_entry, "", "", "", "",
                              true);
    handler.file_key = QPDF::compute_encryption_key("", data);
    return handler;
}

std::string rc4_40_encrypted(const rc4_40_handler& handler, int number, const std::string& text) {
    std::string key = QPDF::compute_data_key(handler.file_key, number, 0, false, 1, 2);
    auto crypto = QPDFCryptoProvider::getImpl();
    std::string out(text.size(), '\0');
    crypto->RC4_init(reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()));
    crypto->RC4_process(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                        reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::string hex_of(const std::string& bytes) { return QUtil::hex_encode(bytes); }
