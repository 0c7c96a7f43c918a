#include "reading/xref_entries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "reading/pdf_lexer.h"

// The eight bytes at `p` as a word, the first in the lowest byte, on a
// machine of either byte order.
static uint64_t word_at(const char* p) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((word >> (8 * i)) & 0xFF);
        word = swapped;
    }
    return word;
}

constexpr uint64_t zero_bytes = 0x3030303030303030;

// True when the eight bytes of `word` are all digits. The first test admits
// bytes 0x30 to 0x3F alone; adding 6 then carries into a byte's high half
// exactly for 0x3A to 0x3F, and never into the next byte (0x3F + 6 = 0x45).
static bool all_digits(uint64_t word) {
    constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0;
    return (word & high) == zero_bytes && ((word + 0x0606060606060606) & high) == zero_bytes;
}

// The number that eight digit values, the first in the lowest byte, write.
// Exact: each pair is at most 99 and holds its byte alone; the top half of
// the sum is then p0 10^6 + p1 10^4 + p2 100 + p3 <= 99,999,999 < 2^32, the
// low half (at most 9,999) carries nothing into it, and the products that
// pass 2^64 are the unwanted ones.
static int64_t eight_digit_value(uint64_t d) {
    d = d * 10 + (d >> 8);  // pairs
    constexpr uint64_t pair = 0x000000FF000000FF;
    d = ((d & pair) * (100 + (1000000ULL << 32)) + ((d >> 16) & pair) * (1 + (10000ULL << 32))) >>
        32;
    return static_cast<int64_t>(d);
}

// The fields "dddddddddd ddddd" at `p`, the offset and the generation: its
// sixteen bytes tested and added up two words at a time, as a table of a
// million entries is read four times over.
static bool read_plain_fields(const char* p, xref_entry* entry) {
    uint64_t first = word_at(p);
    uint64_t second = word_at(p + 8);  // the offset's last two digits, the space, the generation
    constexpr uint64_t space_byte = uint64_t{0xFF} << 16;
    if ((second & space_byte) != uint64_t{' '} << 16) return false;
    second = (second & ~space_byte) | (uint64_t{'0'} << 16);
    if (!all_digits(first) || !all_digits(second)) return false;
    uint64_t low = second - zero_bytes;
    entry->offset.value = eight_digit_value(first - zero_bytes) * 100 +
                          static_cast<int64_t>((low & 0xFF) * 10 + ((low >> 8) & 0xFF));
    entry->generation = eight_digit_value(low & ~uint64_t{0xFFFFFF});
    return true;
}

// The entry whose offset field starts at `start`, as read_plain_xref_entry
// reads it.
static bool read_plain_entry_from(std::string_view text, int64_t start, xref_entry* entry,
                                  int64_t* after) {
    constexpr int64_t flag_at = 17;  // "dddddddddd ddddd "
    int64_t size = std::ssize(text);
    if (size - start <= flag_at) return false;
    const char* p = text.data() + start;
    char flag = p[flag_at];
    if (p[16] != ' ' || (flag != 'n' && flag != 'f')) return false;
    if (start + flag_at + 1 < size && is_regular(p[flag_at + 1])) return false;
    if (!read_plain_fields(p, entry)) return false;
    // As site_of reads it: the space after it is the generation's separator.
    entry->offset.pos = start;
    entry->offset.width = 10;
    entry->offset.room = 0;
    entry->in_use = flag == 'n';
    *after = start + flag_at + 1;
    return true;
}

bool read_plain_xref_entry(std::string_view text, int64_t pos, xref_entry* entry, int64_t* after) {
    int64_t size = std::ssize(text);
    int64_t start = pos;
    while (start < size && is_pdf_white(text[static_cast<size_t>(start)])) ++start;
    if (start < size && text[static_cast<size_t>(start)] == '%') start = skip_white(text, start);
    return read_plain_entry_from(text, start, entry, after);
}

bool read_xref_entry(std::string_view text, int64_t pos, xref_entry* entry, int64_t* after) {
    if (read_plain_xref_entry(text, pos, entry, after)) return true;
    pdf_token offset = next_token(text, pos);
    pdf_token generation = next_token(text, offset.end);
    pdf_token flag = next_token(text, generation.end);
    if (offset.kind != token_kind::integer || generation.kind != token_kind::integer) return false;
    if (!token_is(text, flag, "n") && !token_is(text, flag, "f")) return false;
    entry->offset = site_of(text, offset);
    entry->generation = generation.value;
    entry->in_use = token_is(text, flag, "n");
    *after = flag.end;
    return true;
}

void add_xref_entry(document_map* map, xref_subsection* sub, int64_t pos, int64_t end) {
    std::vector<int64_t>& listed = map->entry_positions;
    if (sub->count == 0) {
        sub->first_entry = pos;
    } else if (sub->count == 1) {
        sub->step = pos - sub->first_entry;
    } else if (sub->listed < 0 && pos != sub->first_entry + sub->count * sub->step) {
        sub->listed = static_cast<int64_t>(listed.size());
        for (int64_t i = 0; i < sub->count; ++i) listed.push_back(sub->first_entry + i * sub->step);
    }
    if (sub->listed >= 0) listed.push_back(pos);
    ++sub->count;
    sub->entries_end = end;
}

int64_t read_xref_entries(std::string_view text, int64_t pos, int64_t count, document_map* map,
                          xref_subsection* sub) {
    for (int64_t i = 0; i < count; ++i) {
        xref_entry entry;
        int64_t after = 0;
        if (!read_xref_entry(text, pos, &entry, &after)) break;
        add_xref_entry(map, sub, entry.offset.pos, after);
        pos = after;
    }
    return pos;
}

int64_t xref_entry_pos(const document_map& map, const xref_subsection& sub, int64_t index) {
    if (sub.listed < 0) return sub.first_entry + index * sub.step;
    return map.entry_positions[static_cast<size_t>(sub.listed + index)];
}

xref_entry xref_entry_at(std::string_view text, const document_map& map, const xref_subsection& sub,
                         int64_t index) {
    xref_entry entry;
    int64_t after = 0;
    // The entry was read there: its offset field starts at no white space.
    int64_t pos = xref_entry_pos(map, sub, index);
    if (!read_plain_entry_from(text, pos, &entry, &after))
        read_xref_entry(text, pos, &entry, &after);
    entry.object_number = sub.first_object + index;
    return entry;
}

int64_t xref_entry_before(const document_map& map, const xref_subsection& sub, int64_t pos) {
    if (sub.count == 0 || pos < sub.first_entry) return 0;
    if (sub.listed < 0)
        return sub.step > 0 ? std::min(sub.count - 1, (pos - sub.first_entry) / sub.step) : 0;
    auto first = map.entry_positions.begin() + sub.listed;
    return std::upper_bound(first, first + sub.count, pos) - first - 1;
}
