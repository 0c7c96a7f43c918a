// PDF text for the library's objects, written as the standard spells them:
// names with #xx escapes wherever a byte needs one, strings encrypted with
// the object's key when the file is encrypted.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

// How the strings of one object are encrypted.
struct string_crypt {
    QPDF::encryption_method_e method = QPDF::e_none;
    std::string key;  // the object's own key
};

// The string method and key for object `number` `generation` of `pdf`.
string_crypt object_crypt(QPDF& pdf, int number, int generation);

// A name (its bytes after the slash, as the library holds them) as PDF text.
std::string name_text(const std::string& name);

// A string's bytes as PDF text: encrypted and hex when `crypt` asks for it.
std::string string_text(const std::string& bytes, const string_crypt& crypt);

// True for a key the library makes up where a dictionary is damaged.
bool is_made_up_key(const std::string& key);

// Appends `value` as a direct value: references as "N G R" (each also
// added to `references` when not null), the rest written out, every key of
// a dictionary kept. Nesting is walked with a stack of its own. False when
// a dictionary in it holds a key the library made up.
bool append_object_text(QPDFObjectHandle value, const string_crypt& crypt, std::string* out,
                        std::vector<QPDFObjectHandle>* references);
