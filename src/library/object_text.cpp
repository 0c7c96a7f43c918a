/*
 * Turns a parsed PDF value back into the text of an object, encrypting its strings when the file
 * is encrypted. object_crypt settles the method and key for one object number and generation, and
 * that result goes with the value into append_object_text, which walks arrays and dictionaries and
 * hands the leaves to scalar_text. Strings and names get their escaping, and strings their
 * encryption, in string_text and name_text. A string_crypt fits only the object it was made for
 * wherever the key is derived per object.
 */
#include "library/object_text.h"

#include <cstdio>
#include <map>
#include <qpdf/QPDFCryptoProvider.hh>
#include <vector>

#include "reading/pdf_string.h"

string_crypt object_crypt(QPDF& pdf, int number, int generation) {
    string_crypt crypt;
    if (!pdf.isEncrypted()) return crypt;
    int r = 0, p = 0, v = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, file = QPDF::e_none;
    pdf.isEncrypted(r, p, v, stream, crypt.method, file);
    // Crypt filters came with V 4; before, every string is RC4 (the library
    // then reports no method).
    if (v < 4) crypt.method = QPDF::e_rc4;
    // An unknown method is folded into none and the key stays empty, so string_text would write
    // plain strings; check_permissions is what refuses such a file.
    if (crypt.method == QPDF::e_none || crypt.method == QPDF::e_unknown) {
        crypt.method = QPDF::e_none;
        return crypt;
    }
    // From revision 5 on the file key is every object's key; before, it is
    // derived per object, with a salt for AES.
    crypt.key = QPDF::compute_data_key(pdf.getEncryptionKey(), number, generation,
                                       crypt.method != QPDF::e_rc4, v, r);
    return crypt;
}

// False for white space, delimiters, '#' and bytes outside 0x21 to 0x7E, which name_text must
// write as escapes to keep the name one token.
static bool is_regular_name_byte(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '#':
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%': return false;
        default: return true;
    }
}

// Skips the first byte of `name`, taken to be its slash, and writes its own: "/A B" becomes
// "/A#20B".
std::string name_text(const std::string& name) {
    std::string text = "/";
    for (size_t i = 1; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (is_regular_name_byte(c)) {
            text += static_cast<char>(c);
        } else {
            // Holds '#', two digits and the ending null; `c` is unsigned, so a high byte such as
            // 0xE9 still gives just two digits.
            char escape[4];
            std::snprintf(escape, sizeof escape, "#%02X", c);
            text += escape;
        }
    }
    return text;
}

static std::string rc4(const std::string& key, const std::string& bytes) {
    auto crypto = QPDFCryptoProvider::getImpl();
    std::string out(bytes.size(), '\0');
    crypto->RC4_init(reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()));
    crypto->RC4_process(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        reinterpret_cast<unsigned char*>(out.data()));
    crypto->RC4_finalize();
    return out;
}

// AES in CBC mode: a random 16-byte vector first, then the bytes padded to
// whole blocks with PKCS#5, as the standard's AESV2 and AESV3 ask.
static std::string aes(const std::string& key, const std::string& bytes) {
    const size_t block = QPDFCryptoImpl::rijndael_buf_size;
    auto crypto = QPDFCryptoProvider::getImpl();
    unsigned char chain[block];
    crypto->provideRandomData(chain, block);
    std::string out(reinterpret_cast<const char*>(chain), block);
    std::string padded = bytes;
    // Between 1 and 16, never 0: 5 bytes get 11 bytes of value 11, while 16 bytes, or none, get a
    // whole extra block.
    size_t pad = block - bytes.size() % block;
    padded.append(pad, static_cast<char>(pad));
    crypto->rijndael_init(true, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                          true, chain);
    unsigned char in_block[block], out_block[block];
    for (size_t at = 0; at < padded.size(); at += block) {
        padded.copy(reinterpret_cast<char*>(in_block), block, at);
        crypto->rijndael_process(in_block, out_block);
        out.append(reinterpret_cast<const char*>(out_block), block);
    }
    crypto->rijndael_finalize();
    return out;
}

// Cipher bytes can take any value, so encrypted strings are written in hex; a plain string is a
// literal only when wholly printable.
std::string string_text(const std::string& bytes, const string_crypt& crypt) {
    if (crypt.method == QPDF::e_rc4) return hex_string_text(rc4(crypt.key, bytes));
    if (crypt.method == QPDF::e_aes || crypt.method == QPDF::e_aesv3)
        return hex_string_text(aes(crypt.key, bytes));
    // Where char is signed, bytes from 0x80 up are negative and caught by the first test; where
    // unsigned, by the second.
    for (char c : bytes)
        if (c < 0x20 || c > 0x7E) return hex_string_text(bytes);
    std::string text = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') text += '\\';
        text += c;
    }
    return text + ")";
}

namespace {
// One step of the writing: a value still to write, or text to append.
struct write_task {
    QPDFObjectHandle value;
    std::string text;
    bool is_text = false;
};
}  // namespace

static std::string scalar_text(QPDFObjectHandle value, const string_crypt& crypt) {
    if (value.isBool()) return value.getBoolValue() ? "true" : "false";
    if (value.isInteger()) return std::to_string(value.getIntValue());
    // The library gives a real as text, so its digits pass through without rounding.
    if (value.isReal()) return value.getRealValue();
    if (value.isName()) return name_text(value.getName());
    if (value.isString()) return string_text(value.getStringValue(), crypt);
    if (value.isNull()) return "null";
    return value.unparse();
}

// Pushes the parts of an array or dictionary, last first, so that they are
// written in order.
static bool push_parts(QPDFObjectHandle value, std::vector<write_task>* tasks) {
    if (value.isArray()) {
        // The tasks are a stack: for [1 2] the pushes are "] ", 2, 1, and they are popped as 1, 2,
        // "] ".
        tasks->push_back({QPDFObjectHandle(), "] ", true});
        std::vector<QPDFObjectHandle> items = value.getArrayAsVector();
        for (size_t i = items.size(); i-- > 0;) tasks->push_back({items[i], "", false});
        return true;
    }
    tasks->push_back({QPDFObjectHandle(), ">> ", true});
    // Every key, those whose reference finds nothing too: the file has them.
    std::map<std::string, QPDFObjectHandle> values = value.getDictAsMap();
    bool made_up = false;
    for (auto at = values.rbegin(); at != values.rend(); ++at) {
        // The value goes in before its key, so that the key is popped and written first.
        tasks->push_back({at->second, "", false});
        tasks->push_back({QPDFObjectHandle(), name_text(at->first) + " ", true});
        made_up = made_up || is_made_up_key(at->first);
    }
    // Made-up keys are still written; the result only reports them.
    return !made_up;
}

bool is_made_up_key(const std::string& key) { return key.rfind("/QPDFFake", 0) == 0; }

// Keeps its own stack instead of recursing, so deep nesting cannot exhaust the call stack. Each
// piece ends in a space that parts it from the next: an array of 1 and 2 gives "[ 1 2 ] ". Returns
// false when a made-up key was met at any depth.
bool append_object_text(QPDFObjectHandle value, const string_crypt& crypt, std::string* out,
                        std::vector<QPDFObjectHandle>* references) {
    bool faithful = true;
    std::vector<write_task> tasks;
    tasks.push_back({value, "", false});
    while (!tasks.empty()) {
        write_task task = std::move(tasks.back());
        tasks.pop_back();
        if (task.is_text) {
            *out += task.text;
        } else if (task.value.isIndirect()) {
            // References are tested before arrays and dictionaries, whose tests look through to
            // the target; otherwise targets would be written inline and a cycle would never end.
            // One met twice is listed twice.
            if (references) references->push_back(task.value);
            *out += std::to_string(task.value.getObjectID()) + " " +
                    std::to_string(task.value.getGeneration()) + " R ";
        } else if (task.value.isArray() || task.value.isDictionary()) {
            *out += task.value.isArray() ? "[ " : "<< ";
            // push_parts stands left of the && so that it runs even after `faithful` has turned
            // false; the other way round, later contents would be dropped.
            faithful = push_parts(task.value, &tasks) && faithful;
        } else {
            *out += scalar_text(task.value, crypt) + " ";
        }
    }
    return faithful;
}
