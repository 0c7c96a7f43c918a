/*
 * Splits one outline item's dictionary into the parts numbering works on and the text kept as it
 * is. parse_item lists the pairs once and goes through them by name: links go to lean_ref_at,
 * /Title to read_title, and the remaining pairs are appended to a buffer that the caller shares
 * between items. The decryption key is made once per item and serves all its strings. A false
 * return ends the item at once and can leave the outputs partly filled.
 */
#include "lean/lean_item.h"

#include <climits>
#include <functional>

#include "lean/lean_decline.h"

// std::hash promises equal results only within one run of the program, so a digest may be compared
// during the run but not stored.
uint64_t keys_digest(std::string_view pairs) { return std::hash<std::string_view>{}(pairs); }

// A value that fails the test comes back with number -1: "7 70000 R" does, since its generation is
// above 65535. Callers therefore test for number <= 0.
lean_ref lean_ref_at(std::string_view text, int64_t pos) {
    pdf_value value = read_value(text, pos);
    // Past these no entry lists an object: the link names nothing.
    if (!value.reference || value.number <= 0 || value.number > INT32_MAX || value.generation < 0 ||
        value.generation > UINT16_MAX)
        return {};
    return {value.number, value.generation};
}

bool string_bytes(const lean_file& file, const pdf_token& token, std::string_view text, bool plain,
                  const std::string& key, std::string* out) {
    std::string decoded;
    // Escapes or hex digits are undone first, because the cipher works on the string's bytes and
    // not on their written form.
    if (!decode_string_token(text, token, &decoded)) return false;
    if (!plain || !file.crypt.encrypted || file.crypt.strings == crypt_method::none) {
        *out = std::move(decoded);
        return true;
    }
    return decrypt_bytes(file.crypt.strings, key, decoded, out);
}

std::string string_key(const lean_file& file, int64_t number, int64_t generation) {
    // The same test as in string_bytes, so an empty key goes only with strings that are not
    // decrypted.
    if (!file.crypt.encrypted || file.crypt.strings == crypt_method::none) return {};
    return object_key(file.crypt, file.crypt.strings, number, generation);
}

// The /Title's value: its bytes when a string, else its text kept whole.
static bool read_title(const lean_file& file, const lean_object& object, std::string_view text,
                       const dict_pair& pair, const std::string& key, parsed_item* item,
                       std::string_view* title_text, std::string* title) {
    pdf_token token = next_token(text, pair.value_start);
    if (token.kind == token_kind::literal_string || token.kind == token_kind::hex_string) {
        if (!string_bytes(file, token, text, object.plain, key, title)) return false;
        item->title = title_form::bytes;
        item->title_direct = true;
    } else if (token_is(text, token, "null")) {
        // In PDF a null value equals a missing key.
        item->title = title_form::none;
    } else {
        *title_text = pair_value(text, pair);
        item->title_ref = lean_ref_at(text, pair.value_start);
        item->title = title_form::other;
        // A reference no entry could list ("0 0 R"): readers differ on what it names.
        if (item->title_ref.number <= 0 && read_value(text, pair.value_start).reference)
            return decline_because("a /Title that is the reference 0 0 R");
        // Written back as it stands, its strings would need their own key.
        if (item->title_ref.number <= 0 && file.crypt.encrypted)
            return decline_because("a /Title of another kind in an encrypted file");
    }
    return true;
}

bool parse_item(const lean_file& file, const lean_object& object, int64_t number,
                int64_t generation, bool root, bool references, item_scratch* scratch,
                parsed_item* item, std::string* keys, std::string* title) {
    std::string_view text = object.text.substr(0, static_cast<size_t>(object.value_end));
    std::vector<dict_pair>& pairs = scratch->pairs;
    if (!dictionary_pairs(text, &pairs, references ? &scratch->references : nullptr)) return false;
    *item = parsed_item{};
    size_t keys_start = keys->size();
    std::string key = object.plain ? string_key(file, number, generation) : std::string();
    const std::string* strings_key = object.plain && file.crypt.encrypted ? &key : nullptr;
    std::string_view title_text;
    for (const dict_pair& pair : pairs) {
        std::string_view name = pair_name(text, pair);
        if (name == "/First") {
            // /First and /Next have no `continue`: the link is noted here, and the pair still goes
            // to append_pair below with the other keys.
            item->first = lean_ref_at(text, pair.value_start);
        } else if (name == "/Next") {
            item->next = lean_ref_at(text, pair.value_start);
        } else if (name == "/Count") {
            pdf_value count = read_value(text, pair.value_start);
            if (count.reference || count.first.kind != token_kind::integer)
                return decline_because("a /Count that is no integer");
            item->count = count.first.value;
            item->has_count = true;
            continue;
        } else if (name == "/Title" && !root) {
            if (!read_title(file, object, text, pair, key, item, &title_text, title)) return false;
            continue;
        }
        if (!append_pair(name, pair_value(text, pair), strings_key, file.crypt.strings, keys))
            return false;
    }
    // Only this item's share of the buffer is measured and hashed, before the /Title text follows.
    // With 100 bytes there already, 40 of pairs and a 6-byte title text, keys_length is 40,
    // title_length 6, and the buffer ends at 146.
    size_t length = keys->size() - keys_start;
    // Longer texts would be cut by the narrowing casts below, and the lengths would no longer mark
    // where each part ends.
    if (length > UINT32_MAX || title_text.size() > UINT16_MAX)
        return decline_because("an item's keys or /Title text too long");
    item->keys_length = static_cast<uint32_t>(length);
    item->keys_digest = keys_digest(std::string_view(*keys).substr(keys_start, length));
    item->title_length = static_cast<uint16_t>(title_text.size());
    *keys += title_text;
    return true;
}
