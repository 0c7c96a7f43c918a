// Values as the lean path reads and copies them: a dictionary's pairs,
// checked to be plain PDF, and string values decoded, decrypted or
// encrypted where an object's keys move between a plain object and an
// object stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lean/lean_crypt.h"
#include "reading/pdf_lexer.h"

// One key of a dictionary and its value, by position in its text.
struct dict_pair {
    int64_t name_start = 0, name_end = 0;
    int64_t value_start = 0, value_end = 0;
};

// A reference N G R in a value.
struct value_ref {
    int64_t number = 0;
    int64_t generation = 0;
};

// The pairs of the dictionary that is the whole of `text`, and (when not
// null) every reference in its values. False when it is not one, a value
// holds anything but plain tokens, a key stands twice, a key that the walk
// reads is spelled with # escapes, a name holds a # that is no escape or a
// NUL, or a NUL byte stands between tokens (which readers take otherwise).
bool dictionary_pairs(std::string_view text, std::vector<dict_pair>* pairs,
                      std::vector<value_ref>* references = nullptr);

inline std::string_view pair_name(std::string_view text, const dict_pair& pair) {
    return text.substr(static_cast<size_t>(pair.name_start),
                       static_cast<size_t>(pair.name_end - pair.name_start));
}

inline std::string_view pair_value(std::string_view text, const dict_pair& pair) {
    return text.substr(static_cast<size_t>(pair.value_start),
                       static_cast<size_t>(pair.value_end - pair.value_start));
}

// The end of the plain value at `pos` (see dictionary_pairs); -1 when there is none.
int64_t plain_value_at(std::string_view text, int64_t pos);

// True when `text` is one plain value (see dictionary_pairs) and nothing after it.
bool one_plain_value(std::string_view text);

// The bytes a string token stands for, as readers decode them. False for a
// hex string with a byte that is neither a digit nor white space.
bool decode_string_token(std::string_view text, const pdf_token& token, std::string* out);

// True when the value's text holds a reference.
bool has_reference(std::string_view text);

// Appends "NAME VALUE" to `arena`, with no space where the value starts
// with a delimiter and nothing after it: pairs follow each other as a
// compact dictionary's do. With `key`, each string of the value is
// decrypted by `method` and written as hex. False when a string does not
// decrypt.
bool append_pair(std::string_view name, std::string_view value, const std::string* key,
                 crypt_method method, std::string* arena);

// Appends `text`, a run of pairs, with every string encrypted by `method`
// and `key` (and written as hex). False when one does not encrypt.
bool append_encrypted(std::string_view text, crypt_method method, const std::string& key,
                      std::string* out);

// A string's bytes as PDF text: encrypted by `method` and `key` and hex
// when the method asks for it, a literal when its bytes are printable.
bool string_text(std::string_view bytes, crypt_method method, const std::string& key,
                 std::string* out);
