/*
 * Opens a PDF's encryption with qpdf and runs its ciphers over single strings and streams. The
 * encryption dictionary and /ID are wrapped in a tiny file, qpdf tries the passwords on that, and
 * the file key, methods and version numbers are kept in a lean_crypt. From these a key is derived
 * for one object, and the decrypting and encrypting calls take that key together with the method.
 * qpdf reports trouble by throwing, so the calls into it that can fail are caught here and become
 * a false return or an empty key.
 */
#include "lean/lean_crypt.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QUtil.hh>
#include <vector>

#include "lean/lean_decline.h"

// An unknown method would come out as none, so take_key must turn those away before it calls this.
static crypt_method method_of(QPDF::encryption_method_e method) {
    switch (method) {
        case QPDF::e_none: return crypt_method::none;
        case QPDF::e_rc4: return crypt_method::rc4;
        case QPDF::e_aes: return crypt_method::aes;
        case QPDF::e_aesv3: return crypt_method::aes256;
        default: return crypt_method::none;
    }
}

// A file of two objects, a catalog and the encryption dictionary, with the
// file's /ID (none where it has none): enough for the library to check a
// password and give the key.
static std::string minimal_file(std::string_view encrypt_dict, std::string_view id_array) {
    std::string text = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    // Each offset is noted just before its object is written; the first is 9, the length of the
    // header line.
    offsets.push_back(text.size());
    text += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    offsets.push_back(text.size());
    text += "2 0 obj\n" + std::string(encrypt_dict) + "\nendobj\n";
    size_t xref = text.size();
    text += "xref\n0 3\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::string digits = std::to_string(offset);
        // A table entry must be exactly 20 bytes, so the offset is padded to ten digits: 9 becomes
        // 0000000009.
        text += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    std::string id = id_array.empty() ? "" : "/ID " + std::string(id_array) + " ";
    // /Size is 3 because the free entry for object 0 counts beside the two objects.
    text += "trailer\n<< /Size 3 /Root 1 0 R /Encrypt 2 0 R " + id + ">>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return text;
}

// True when every warning is the one on a trailer without /ID, where the
// file has none: the library then takes an empty first ID, as every reader does.
static bool only_missing_id(QPDF* pdf, bool without_id) {
    for (const QPDFExc& warning : pdf->getWarnings()) {
        // The match is on the library's exact wording; were that to change, files without /ID
        // would no longer open here.
        if (!without_id || warning.getMessageDetail() != "invalid /ID in trailer dictionary")
            return false;
    }
    return true;
}

static bool open_with(const std::string& file, bool without_id, const std::string& password,
                      QPDF* pdf) {
    try {
        pdf->setSuppressWarnings(true);
        // The discarding logger keeps the library from writing to the console during the tries.
        std::shared_ptr<QPDFLogger> quiet = QPDFLogger::create();
        quiet->setInfo(quiet->discard());
        quiet->setWarn(quiet->discard());
        quiet->setError(quiet->discard());
        pdf->setLogger(quiet);
        // qpdf reads from this buffer without copying it, so `file` must outlive `pdf`; the caller
        // declares it first.
        pdf->processMemoryFile("encryption", file.data(), file.size(), password.c_str());
        // A warning (a /Perms that does not match, say) is the general reader's to give.
        return only_missing_id(pdf, without_id);
    } catch (const std::exception&) {
        // A wrong password arrives here as an exception, and false lets the caller go on to the
        // next one.
        return false;
    }
}

// The library's permission rule, as the general path applies it.
static bool permits_changes(QPDF& pdf, int r, int p) {
    // The owner password lifts the restrictions. Otherwise one bit decides, bit 3 up to revision 2
    // and bit 10 above, counted from 0. With revision 3, a /P of -4 has bit 10 set and permits
    // changes, while -1028 has it clear and does not.
    if (pdf.ownerPasswordMatched()) return true;
    auto bits = static_cast<uint32_t>(p);
    if (r <= 2) return (bits & (1u << 3)) != 0;
    return (bits & (1u << 10)) != 0;
}

static bool take_key(QPDF& pdf, lean_crypt* crypt) {
    int r = 0, p = 0, v = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
    if (!pdf.isEncrypted(r, p, v, stream, string, file))
        return decline_because("the encryption does not open");
    // Below V 4 the reported methods are not used, so an unknown one matters only from there on.
    if (v >= 4 && (string == QPDF::e_unknown || stream == QPDF::e_unknown))
        return decline_because("an encryption method it does not know");
    if (!permits_changes(pdf, r, p))
        return decline_because("the permissions forbid changes without the owner password");
    // The fields are filled only after the last refusal, so a decline here leaves no key or method
    // behind.
    crypt->encrypted = true;
    crypt->v = v;
    crypt->r = r;
    // Before crypt filters (V 4) every string and stream is RC4.
    crypt->strings = v < 4 ? crypt_method::rc4 : method_of(string);
    crypt->streams = v < 4 ? crypt_method::rc4 : method_of(stream);
    crypt->file_key = pdf.getEncryptionKey();
    return true;
}

bool open_lean_crypt(std::string_view encrypt_dict, std::string_view id_array,
                     const file_password& password, lean_crypt* crypt) {
    try {
        std::string file = minimal_file(encrypt_dict, id_array);
        std::vector<std::string> tried;
        if (password.given) {
            tried.push_back(password.text);
            std::string encoded;
            // The password is tried as typed and then in PDFDocEncoding: "é" is two bytes in UTF-8
            // but one there. A plain ASCII password is the same in both and is tried once.
            if (QUtil::utf8_to_pdf_doc(password.text, encoded, '?') && encoded != password.text)
                tried.push_back(encoded);
        }
        // The empty password comes last, for files that open without one; the test for `unmatched`
        // below relies on that place.
        tried.emplace_back();
        for (size_t i = 0; i < tried.size(); ++i) {
            // Each try has a QPDF of its own, so no state or warning of a failed one carries over.
            QPDF pdf;
            if (!open_with(file, id_array.empty(), tried[i], &pdf)) continue;
            // With "abc" given, the list is "abc" and then the empty one; opening at index 1 of 2
            // shows that the given password did not match.
            crypt->unmatched = password.given && i + 1 == tried.size();
            // The first password that opens the file settles the matter: if take_key declines, no
            // other is tried.
            return take_key(pdf, crypt);
        }
        return decline_because(password.given ? "the password given does not open the encryption"
                                              : "the encryption needs a password");
    } catch (const std::exception&) {
        return decline_because("the encryption does not open");
    }
}

std::string object_key(const lean_crypt& crypt, crypt_method method, int64_t number,
                       int64_t generation) {
    try {
        // Any method but RC4 is derived as AES. A failure gives an empty key and records no
        // reason.
        return QPDF::compute_data_key(crypt.file_key, static_cast<int>(number),
                                      static_cast<int>(generation), method != crypt_method::rc4,
                                      crypt.v, crypt.r);
    } catch (const std::exception&) {
        return {};
    }
}

static void rc4(const std::string& key, std::string_view bytes, std::string* out) {
    auto crypto = QPDFCryptoProvider::getImpl();
    // The output gets its full size first, as the cipher writes straight into its buffer.
    out->assign(bytes.size(), '\0');
    crypto->RC4_init(reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()));
    crypto->RC4_process(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        reinterpret_cast<unsigned char*>(out->data()));
    crypto->RC4_finalize();
}

// AES in CBC mode over whole blocks, `chain` the initialisation vector.
static void aes_blocks(bool encrypt, const std::string& key, unsigned char* chain,
                       std::string_view blocks, std::string* out) {
    const size_t block = QPDFCryptoImpl::rijndael_buf_size;
    auto crypto = QPDFCryptoProvider::getImpl();
    crypto->rijndael_init(encrypt, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                          true, chain);
    unsigned char in_block[block], out_block[block];
    // Bytes after the last whole block would be passed over, so callers hand in multiples of the
    // block size. Results are appended, which lets encrypting put the vector in front.
    for (size_t at = 0; at + block <= blocks.size(); at += block) {
        blocks.copy(reinterpret_cast<char*>(in_block), block, at);
        crypto->rijndael_process(in_block, out_block);
        out->append(reinterpret_cast<const char*>(out_block), block);
    }
    crypto->rijndael_finalize();
}

// No cipher and RC4 read as they write: true when `method` is one of them,
// `*out` then holding `bytes` through it; else `*out` is left empty.
static bool same_both_ways(crypt_method method, const std::string& key, std::string_view bytes,
                           std::string* out) {
    // Clearing comes first, so `bytes` must not be a view into `*out`.
    out->clear();
    if (method == crypt_method::none) {
        out->assign(bytes);
        return true;
    }
    if (method != crypt_method::rc4) return false;
    rc4(key, bytes, out);
    return true;
}

// Reads the vector from the first block, decrypts the rest and strips the padding. When it returns
// false, `*out` may still hold bytes that are of no use.
bool decrypt_bytes(crypt_method method, const std::string& key, std::string_view bytes,
                   std::string* out) {
    try {
        if (same_both_ways(method, key, bytes, out)) return true;
        const size_t block = QPDFCryptoImpl::rijndael_buf_size;
        // A vector alone is an empty string, as the library reads it.
        if (bytes.size() == block) return true;
        // One vector and at least one block are needed, which also means the output has a last
        // byte to read as the padding length.
        if (bytes.size() < 2 * block || bytes.size() % block != 0)
            return decline_because("an AES string or stream of a wrong length");
        unsigned char chain[block];
        bytes.copy(reinterpret_cast<char*>(chain), block);
        aes_blocks(false, key, chain, bytes.substr(block), out);
        // Padding the library would not take off is declined.
        auto pad = static_cast<unsigned char>(out->back());
        if (pad == 0 || pad > block || pad > out->size())
            return decline_because("AES padding that does not read");
        // A last byte of 5 asks that the last five bytes all be 5; one block then leaves 11 bytes
        // of text.
        for (size_t i = out->size() - pad; i < out->size(); ++i) {
            if (static_cast<unsigned char>((*out)[i]) != pad)
                return decline_because("AES padding that does not read");
        }
        out->resize(out->size() - pad);
        return true;
    } catch (const std::exception&) {
        return decline_because("a string or stream does not decrypt");
    }
}

bool encrypt_bytes(crypt_method method, const std::string& key, std::string_view bytes,
                   std::string* out) {
    try {
        if (same_both_ways(method, key, bytes, out)) return true;
        const size_t block = QPDFCryptoImpl::rijndael_buf_size;
        unsigned char chain[block];
        // A fresh random vector for each call makes equal strings encrypt differently; it goes out
        // unencrypted in front, where decrypt_bytes looks for it.
        QPDFCryptoProvider::getImpl()->provideRandomData(chain, block);
        out->assign(reinterpret_cast<const char*>(chain), block);
        std::string padded(bytes);
        // Padding is never zero: 5 bytes get 11 more, and 16 bytes get a whole block of 16. Five
        // bytes thus come out as 32, vector included.
        size_t pad = block - bytes.size() % block;
        padded.append(pad, static_cast<char>(pad));
        aes_blocks(true, key, chain, padded, out);
        return true;
    } catch (const std::exception&) {
        return decline_because("a string does not encrypt");
    }
}
