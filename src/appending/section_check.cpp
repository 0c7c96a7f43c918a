/*
 * Reads cross-reference sections, tables and streams alike, into one form and checks an appended
 * update with it. check_appended_section finds the section through the last startxref of the
 * appended bytes, sorts its entries by number, then checks them against the bytes they point at,
 * the objects the caller wrote and the expected /Prev. read_chain uses the same section readers,
 * without keeping rows, to follow /Prev from the newest section back. Offsets in a file count from
 * its header, so `header` is added before a byte is looked up.
 */
#include "appending/section_check.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "appending/flate.h"
#include "appending/xref_stream.h"
#include "reading/byte_class.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_limits.h"
#include "reading/xref_chain.h"

// nb_update builds as C++17 under clang (see CMakeLists.txt): no std::ssize.
static int64_t length_of(std::string_view text) { return static_cast<int64_t>(text.size()); }

namespace {
// The keys of a section's dictionary that the checks read.
struct section_dict {
    int64_t prev = -1;
    int64_t xref_stream = -1;  // a hybrid table's /XRefStm
    int64_t length = -1;
    bool is_xref = false;     // /Type /XRef
    xref_stream_keys layout;  // /Size, and a stream's rows
};

// The entries of types 1 and 2 are kept.
struct read_section {
    section_dict dict;
    std::vector<xref_row> entries;
    bool is_stream = false;
    int64_t number = -1;  // a stream's object number
};
}  // namespace

// An integer value standing alone, or -1.
static int64_t integer_value(const pdf_value& value) {
    // A value of more than one token, such as an array, ends past its first token, so it gives -1
    // just as a reference or a negative integer does.
    if (value.reference || value.first.kind != token_kind::integer ||
        value.end != value.first.end || value.first.value < 0)
        return -1;
    return value.first.value;
}

// A section's /DecodeParms: the PNG predictors and their columns alone.
static bool read_parms(std::string_view text, const pdf_value& value, section_dict* dict) {
    if (value.first.kind != token_kind::dict_open) return false;
    for (int64_t pos = value.first.end;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) return true;
        pdf_value v = read_value(text, key.end);
        if (key.kind != token_kind::name || v.end < 0) return false;
        if (token_is(text, key, "/Predictor")) {
            dict->layout.predictor = integer_value(v);
        } else if (token_is(text, key, "/Columns")) {
            dict->layout.columns = integer_value(v);
        } else {
            return false;
        }
        pos = v.end;
    }
}

// Reads the dictionary at `pos`; its end in `*end`. False when it is not one.
static bool read_dict(std::string_view text, int64_t pos, section_dict* dict, int64_t* end) {
    pdf_token open = next_token(text, pos);
    if (open.kind != token_kind::dict_open) return false;
    for (pos = open.end;;) {
        pdf_token key = next_token(text, pos);
        if (key.kind == token_kind::dict_close) {
            *end = key.end;
            return true;
        }
        if (key.kind != token_kind::name) return false;
        pdf_value value = read_value(text, key.end);
        if (value.end < 0) return false;
        if (token_is(text, key, "/Prev")) {
            dict->prev = integer_value(value);
            // A bad /Prev refuses the dictionary, because leaving -1 would pass for the end of the
            // chain; other bad integers stay -1 for the callers to judge.
            if (dict->prev < 0) return false;
        } else if (token_is(text, key, "/Size")) {
            dict->layout.size = integer_value(value);
        } else if (token_is(text, key, "/XRefStm")) {
            dict->xref_stream = integer_value(value);
        } else if (token_is(text, key, "/Length")) {
            dict->length = integer_value(value);
        } else if (token_is(text, key, "/Type")) {
            dict->is_xref = token_is(text, value.first, "/XRef");
        } else if (token_is(text, key, "/Filter")) {
            dict->layout.filtered = true;
            // Only a name standing directly as the value sets flate; an array's first token is its
            // bracket, which leaves filtered true and flate false.
            dict->layout.flate = token_is(text, value.first, "/FlateDecode");
        } else if (token_is(text, key, "/DecodeParms")) {
            if (!read_parms(text, value, dict)) return false;
        } else if ((token_is(text, key, "/W") &&
                    !read_xref_integers(text, value, &dict->layout.widths)) ||
                   (token_is(text, key, "/Index") &&
                    !read_xref_integers(text, value, &dict->layout.index))) {
            return false;
        }
        pos = value.end;
    }
}

// The rows are stepped through even when `entries` is false, because the trailer dictionary is
// found only after the last of them. Free rows are dropped; one in use becomes a type 1 row, its
// offset in field2 and its generation in field3, so that later checks treat tables and streams
// alike.
static bool read_table(std::string_view text, int64_t pos, bool entries, read_section* section) {
    xref_cursor cursor;
    int64_t keyword = 0, end = 0;
    if (!open_xref_section(text, pos, &cursor, &keyword)) return false;
    for (;;) {
        xref_entry entry;
        xref_step step = next_xref_step(&cursor, &entry);
        if (step == xref_step::trailer) return read_dict(text, cursor.pos, &section->dict, &end);
        if (step == xref_step::broken || step == xref_step::more) return false;
        if (entries && step == xref_step::entry && entry.in_use) {
            section->entries.push_back({entry.object_number, entry.offset.value,
                                        static_cast<uint32_t>(entry.generation), 1});
        }
    }
}

static bool read_stream_entries(std::string_view raw, read_section* section) {
    xref_rows rows;
    // An update keeps the numbers the file gave its objects, even past those
    // every reader takes: the bound is that of /Size, checked below.
    if (open_xref_rows(raw, section->dict.layout, INT32_MAX, &rows)) return false;
    section->entries.reserve(rows.data.size() / rows.row_bytes);
    for (xref_row row; next_xref_row(&rows, &row);)
        if (row.type == 1 || row.type == 2) section->entries.push_back(row);
    return !rows.broken;
}

// A cross-reference stream at `pos`: "N G obj", its dictionary, and (when
// `entries`) its unfiltered data read.
static bool read_stream_section(std::string_view text, int64_t pos, bool entries,
                                read_section* section) {
    pdf_token number = next_token(text, pos);
    section->number = number.value;
    pdf_token generation = next_token(text, number.end);
    pdf_token obj = next_token(text, generation.end);
    int64_t end = 0;
    if (number.kind != token_kind::integer || generation.kind != token_kind::integer ||
        !token_is(text, obj, "obj") || !read_dict(text, obj.end, &section->dict, &end) ||
        !section->dict.is_xref)
        return false;
    section->is_stream = true;
    // A caller that wants only the dictionary stops here, so the stream's data is not looked at.
    if (!entries) return true;
    pdf_token keyword = next_token(text, end);
    const section_dict& d = section->dict;
    if (!token_is(text, keyword, "stream") || d.length < 0) return false;
    int64_t data = keyword.end;
    if (data < length_of(text) && text[static_cast<size_t>(data)] == '\r') ++data;
    if (data < length_of(text) && text[static_cast<size_t>(data)] == '\n') ++data;
    // Subtracting keeps the test from overflowing on a huge /Length, and the substr below then
    // stays inside the text.
    if (d.length > length_of(text) - data) return false;
    return read_stream_entries(
        text.substr(static_cast<size_t>(data), static_cast<size_t>(d.length)), section);
}

static bool read_any_section(std::string_view text, int64_t pos, bool entries,
                             read_section* section) {
    if (pos < 0 || pos >= length_of(text)) return false;
    // A failed try as a table may have filled part of the dictionary, so the section is reset
    // before it is tried as a stream; otherwise a stale /Prev or /Size could survive.
    if (read_table(text, pos, entries, section)) return true;
    *section = read_section{};
    return read_stream_section(text, pos, entries, section);
}

// Each pass reads one section's dictionary and moves to its /Prev until that is -1. The visited
// set makes the walk finite. An early return leaves the reason in `unsound` beside what was
// gathered so far; `sound` is set only after the whole walk.
chain_report read_chain(std::string_view image, int64_t header) {
    chain_report report;
    report.last_offset = last_startxref_value(image);
    std::unordered_set<int64_t> visited;
    for (int64_t offset = report.last_offset; offset >= 0;) {
        // A loop is a chain no reader can follow to its end.
        if (offset > INT64_MAX - header || !visited.insert(offset).second) {
            report.unsound = "a loop in the sections' /Prev";
            return report;
        }
        read_section section;
        if (!read_any_section(image, header + offset, false, &section)) {
            report.unsound = "an offset that names no cross-reference section";
            return report;
        }
        if (visited.size() == 1) report.last_is_stream = section.is_stream;
        if (section.is_stream)
            report.highest_stream = std::max(report.highest_stream, section.number);
        int64_t hybrid = section.dict.xref_stream;
        read_section stream;
        // /XRefStm counts only in a table. Its stream is read for its form and number, but its own
        // /Prev is not followed.
        if (!section.is_stream && hybrid >= 0 &&
            (hybrid > INT64_MAX - header ||
             !read_stream_section(image, header + hybrid, false, &stream))) {
            report.unsound = "an /XRefStm that names no cross-reference stream";
            return report;
        }
        if (stream.is_stream)
            report.highest_stream = std::max(report.highest_stream, stream.number);
        offset = section.dict.prev;
    }
    report.sound = report.last_offset >= 0;
    if (!report.sound) report.unsound = "no startxref with an offset";
    return report;
}

// The digits that end just before `end` (white space before them skipped
// first, at least one byte of it when `white`): their start, or -1.
static int64_t digits_before(std::string_view text, int64_t end, bool white) {
    // For "12 0 obj" with `end` at the o (5), the space is skipped to 4 and the digit 0 starts at
    // 3; a second call from 3 skips to 2 and returns 0, where 12 starts.
    int64_t at = end;
    while (at > 0 && is_pdf_white(text[static_cast<size_t>(at - 1)])) --at;
    if (white && at == end) return -1;
    int64_t last = at;
    while (at > 0 && is_digit(text[static_cast<size_t>(at - 1)])) --at;
    return at == last ? -1 : at;
}

// Scans the raw bytes without following a cross-reference section, so headers inside stream data
// and superseded copies count too. Returns -1 when no header is found.
int64_t highest_header_number(std::string_view image) {
    int64_t highest = -1;
    for (size_t at = image.find("obj"); at != std::string_view::npos;
         at = image.find("obj", at + 3)) {
        int64_t generation = digits_before(image, static_cast<int64_t>(at), true);
        int64_t number = generation < 0 ? -1 : digits_before(image, generation, true);
        if (number < 0) continue;
        int64_t value = 0;
        size_t end = static_cast<size_t>(number);
        // Stopping once the value passes the limit keeps a long run of digits from overflowing;
        // such a number is then left out, not clamped.
        while (end < image.size() && is_digit(image[end]) && value <= max_object_number)
            value = value * 10 + (image[end++] - '0');
        if (value <= max_object_number) highest = std::max(highest, value);
    }
    return highest;
}

// True when "number generation obj" starts at `pos` of the output, which is
// `image` followed by `appended`: a reader takes an entry for the object's
// first byte. Its words are looked for as far as the writer looked for them.
static bool object_lands(std::string_view image, std::string_view appended, int64_t pos,
                         int64_t number, int64_t generation) {
    // A position inside the image is read in the image, a later one in the appended bytes, so a
    // header has to lie whole within one of them. With a 1000-byte image, position 1040 is byte 40
    // of the appended part.
    std::string_view text = pos < length_of(image) ? image : appended;
    if (pos >= length_of(image)) pos -= length_of(image);
    if (pos < 0 || pos >= length_of(text)) return false;
    text = text.substr(0, std::min(text.size(), static_cast<size_t>(pos + object_header_reach)));
    pdf_token n = next_token(text, pos);
    pdf_token g = next_token(text, n.end);
    pdf_token obj = next_token(text, g.end);
    // The start must equal `pos` because next_token passes white space first, and an offset
    // pointing at that space would otherwise be accepted. One byte into "12 0 obj" fails on the
    // value, 2 instead of 12.
    return n.start == pos && n.kind == token_kind::integer && n.value == number &&
           g.kind == token_kind::integer && g.value == generation && token_is(text, obj, "obj");
}

// The entries of `section` (sorted by number) for object `number`.
static std::pair<const xref_row*, const xref_row*> entries_of(const read_section& section,
                                                              int64_t number) {
    // The binary search needs the entries sorted by number, which check_appended_section sees to
    // before the first lookup. An absent number gives an empty range; repeated entries stay in the
    // order the section lists them.
    auto by_number = [](const xref_row& e, int64_t n) { return e.number < n; };
    const std::vector<xref_row>& all = section.entries;
    auto first = std::lower_bound(all.begin(), all.end(), number, by_number);
    auto last = first;
    while (last != all.end() && last->number == number) ++last;
    return {all.data() + (first - all.begin()), all.data() + (last - all.begin())};
}

static bool lists_plain(const read_section& section, int64_t number) {
    auto [first, last] = entries_of(section, number);
    for (const xref_row* e = first; e != last; ++e)
        if (e->type == 1) return true;
    return false;
}

static std::string check_entries(std::string_view image, std::string_view appended, int64_t header,
                                 const read_section& section) {
    // The objects of one stream stand together: its own entry is looked up once.
    int64_t listed_stream = -1;
    for (const xref_row& e : section.entries) {
        auto object = [&] { return "object " + std::to_string(e.number); };
        // /Size must be above each listed number: object 12 needs at least 13.
        if (e.number >= section.dict.layout.size) return "/Size does not cover " + object();
        // A type 2 entry holds its stream's number in field2. That stream must have a type 1 entry
        // in this same section, not only in an older one.
        if (e.type == 2 && e.field2 != listed_stream) {
            if (!lists_plain(section, e.field2))
                return object() + " is listed in an object stream the section does not list";
            listed_stream = e.field2;
        }
        if (e.type == 1 && (e.field2 > INT64_MAX - header ||
                            !object_lands(image, appended, header + e.field2, e.number, e.field3)))
            return "the offset listed for " + object() + " does not land on it";
    }
    return "";
}

std::string check_appended_section(std::string_view image, std::string_view appended,
                                   int64_t header, const section_expectation& expected) {
    int64_t offset = last_startxref_value(appended);
    // startxref counts from the header of the whole output, while `at` indexes the appended bytes.
    // With a 1000-byte image, a header at 10 and startxref 1190, `at` is 200; a negative result
    // means there is no usable offset or it points into the old image.
    int64_t at = offset < 0 || offset > INT64_MAX - header
                     ? -1
                     : header + offset - static_cast<int64_t>(image.size());
    read_section section;
    if (at < 0 || !read_any_section(appended, at, true, &section))
        return "the new cross-reference section does not read";
    if (section.dict.layout.size < 0 || section.dict.layout.size > INT32_MAX)
        return "the new cross-reference section's /Size is out of range";
    // Sorted by number (the last of a number standing), so that a section
    // of a million entries needs no map of them.
    auto by_number = [](const xref_row& a, const xref_row& b) { return a.number < b.number; };
    // The sort has to be stable: it keeps repeated entries in listed order, so the later one is
    // the last of its range.
    if (!std::is_sorted(section.entries.begin(), section.entries.end(), by_number))
        std::stable_sort(section.entries.begin(), section.entries.end(), by_number);
    std::string fault = check_entries(image, appended, header, section);
    if (!fault.empty()) return "the new cross-reference section is wrong: " + fault;
    for (const written_object& object : expected.objects) {
        auto [first, last] = entries_of(section, object.number);
        // Where a number is listed twice the later entry counts, and it must match in kind, offset
        // and generation. Expected offsets count from the header, like the listed ones.
        const xref_row* found = first == last ? nullptr : last - 1;
        if (!found || found->type != 1 || found->field2 != object.offset ||
            found->field3 != object.generation) {
            return "the new cross-reference section does not list object " +
                   std::to_string(object.number) + " where it was written";
        }
    }
    if (section.dict.prev != expected.prev) {
        return expected.prev < 0 ? "the new cross-reference section names an older one"
                                 : "the new cross-reference section's /Prev is not the last one";
    }
    read_section older;
    // Equality alone would accept a wrong expectation, so the offset is also tried in the old
    // image; reading its dictionary is enough, and its rows are not kept.
    if (expected.prev >= 0 && (expected.prev > INT64_MAX - header ||
                               !read_any_section(image, header + expected.prev, false, &older)))
        return "the new cross-reference section's /Prev names no section";
    return "";
}
