#include "pdf_builder.h"

#include <algorithm>
#include <cstdio>
#include <map>

// The carriage return goes between lines and not after the last; put_object adds the one that
// comes before endobj.
std::string lines(const std::vector<std::string>& body_lines) {
    std::string out;
    for (size_t i = 0; i < body_lines.size(); ++i) {
        if (i) out += '\r';
        out += body_lines[i];
    }
    return out;
}

// Ten digits, a space, five digits, a space, the flag and a two-byte line end make 20 bytes.
// Offset 17 with generation 0 starts "0000000017 00000 n". The line end is either a space and CR
// or CR and LF.
static std::string entry(int64_t offset, int64_t generation, char flag, bool space_cr) {
    char text[32];
    std::snprintf(text, sizeof text, "%010lld %05lld %c%s", static_cast<long long>(offset),
                  static_cast<long long>(generation), flag, space_cr ? " \r" : "\r\n");
    return text;
}

// The length of `out` before anything is added is the object's offset. A number written twice
// keeps the later place, as the map entry is overwritten.
static void put_object(std::string* out, const fixture_object& object,
                       std::map<int64_t, std::pair<int64_t, int64_t>>* offsets) {
    (*offsets)[object.number] = {static_cast<int64_t>(out->size()), object.generation};
    *out += std::to_string(object.number) + " " + std::to_string(object.generation) + " obj\r";
    *out += object.body + "\rendobj\r";
}

// Subsections over [from, to] of the numbers in `offsets`, free entries for gaps.
static std::string xref_table(const std::map<int64_t, std::pair<int64_t, int64_t>>& offsets,
                              int64_t from, int64_t to, bool space_cr) {
    // The second number is a count with both ends included: from 3 to 5 gives "3 3".
    std::string out = std::to_string(from) + " " + std::to_string(to - from + 1) + " \r";
    for (int64_t n = from; n <= to; ++n) {
        auto it = offsets.find(n);
        if (it == offsets.end()) {
            out += entry(0, n == 0 ? 65535 : 0, 'f', space_cr);
        } else {
            out += entry(it->second.first, it->second.second, 'n', space_cr);
        }
    }
    return out;
}

// Subsections for the runs of consecutive numbers in `offsets`, after the
// free entry of object 0 when `with_zero`.
static std::string xref_runs(std::map<int64_t, std::pair<int64_t, int64_t>> offsets, bool with_zero,
                             bool space_cr) {
    std::string out;
    // The map was taken by value, so this does not touch the caller's copy. Object 0 gets a
    // subsection of its own even when object 1 follows: numbers 1, 2, 3 and 7 give the headers "0
    // 1", "1 3" and "7 1".
    if (with_zero) offsets.erase(0);
    if (with_zero) out += "0 1 \r" + entry(0, 65535, 'f', space_cr);
    for (auto it = offsets.begin(); it != offsets.end();) {
        // Ends on the last number of the run, not one past it. This relies on the map being sorted
        // by number.
        auto run_end = it;
        while (std::next(run_end) != offsets.end() &&
               std::next(run_end)->first == run_end->first + 1)
            ++run_end;
        out += xref_table(offsets, it->first, run_end->first, space_cr);
        it = std::next(run_end);
    }
    return out;
}

// `bytes` bytes of comment lines, to move what follows to a chosen offset.
static std::string filler(int64_t bytes) {
    std::string out;
    while (bytes > 0) {
        // Lines are at most 70 bytes, counting the % and the CR. A single byte left over cannot
        // hold both, so it becomes a bare CR: 141 bytes are written as 70, 70 and 1.
        int64_t line = std::min<int64_t>(bytes, 70);
        out += line == 1 ? std::string("\r")
                         : "%" + std::string(static_cast<size_t>(line - 2), '-') + "\r";
        bytes -= line;
    }
    return out;
}

static std::string plain_pdf(const std::vector<fixture_object>& objects,
                             const fixture_options& options) {
    std::string out = "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n";
    std::map<int64_t, std::pair<int64_t, int64_t>> offsets;
    for (const fixture_object& object : objects) put_object(&out, object, &offsets);
    out += filler(options.filler);
    // The map is sorted, so its last key is the highest number; /Size is one more, to take in
    // object 0.
    int64_t highest = offsets.empty() ? 0 : offsets.rbegin()->first;
    // The padding goes in before the offset is taken, so startxref names the xref keyword itself
    // and not the spaces.
    if (options.padded_xref) out += std::string(40, ' ');
    int64_t xref = static_cast<int64_t>(out.size());
    out += "xref\r";
    out += xref_runs(offsets, true, options.space_cr_entries);
    out += "trailer\r<<\r/Size " + std::to_string(highest + 1) + "\r/Root " +
           std::to_string(options.root) + " 0 R \r>>\rstartxref\r" + std::to_string(xref) +
           "\r%%EOF\r";
    return out;
}

// Fills up to ten characters with trailing spaces, which PDF syntax ignores after a number. A
// longer value is left as it is.
static std::string padded(int64_t value) {
    std::string text = std::to_string(value);
    return text + std::string(text.size() < 10 ? 10 - text.size() : 0, ' ');
}

static std::string object_text(const fixture_object& object) {
    std::string out;
    std::map<int64_t, std::pair<int64_t, int64_t>> unused;
    put_object(&out, object, &unused);
    return out;
}

// Big-endian bit fields, as the hint tables pack them.
struct bit_writer {
    std::string bytes;
    int used = 8;  // the bits taken in the last byte
};

static void put_bits(bit_writer* w, int64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (w->used == 8) {
            w->bytes += '\0';
            w->used = 0;
        }
        if ((value >> i) & 1)
            w->bytes.back() = static_cast<char>(w->bytes.back() | (0x80 >> w->used));
        ++w->used;
    }
}

// Each table, and each run of per-entry items, starts on a byte boundary.
static void next_byte(bit_writer* w) { w->used = 8; }

// The bits needed to hold `value`: none for 0.
static int bits_for(int64_t value) {
    int bits = 0;
    while (value >> bits) ++bits;
    return bits;
}

// The first page's part as the hint tables give it. Offsets leave the hint
// stream out (a reader adds its length back to those behind it); an object's
// length runs from its header to the next object's.
struct first_page_part {
    int64_t page_offset = 0;
    std::vector<int64_t> lengths;  // the page object's, then those after it
    int64_t outline_number = 0;    // the outline root's; 0: no outline
    int64_t outline_offset = 0;
    int64_t outline_objects = 0;  // the last ones of the part
};

struct hint_data {
    std::string bytes;
    int64_t shared_table = 0;   // the shared object hint table's offset in them
    int64_t outline_table = 0;  // the outline hint table's; 0: none
};

// The primary hint stream's tables for a document of one page, whose part
// holds every object the page offset hint table counts for it and every group
// of the shared object hint table.
static hint_data hint_tables(const first_page_part& part) {
    bit_writer w;
    int64_t objects = static_cast<int64_t>(part.lengths.size());
    int64_t total = 0, least = objects ? part.lengths[0] : 0, most = least;
    for (int64_t length : part.lengths) {
        total += length;
        least = std::min(least, length);
        most = std::max(most, length);
    }
    // The page offset hint table: with one page every delta takes no bits,
    // so the per-page entries take no bytes.
    put_bits(&w, objects, 32);           // objects in a page
    put_bits(&w, part.page_offset, 32);  // the first page's page object
    put_bits(&w, 0, 16);
    put_bits(&w, total, 32);  // the page's length
    put_bits(&w, 0, 16);
    for (int content = 0; content < 2; ++content) {  // content stream offset, length: none
        put_bits(&w, 0, 32);
        put_bits(&w, 0, 16);
    }
    for (int shared = 0; shared < 3; ++shared) put_bits(&w, 0, 16);  // the first page has none
    put_bits(&w, 1, 16);                                             // their positions' denominator
    next_byte(&w);
    hint_data out;
    out.shared_table = static_cast<int64_t>(w.bytes.size());
    // The shared object hint table: the first page's objects, one a group;
    // no shared objects section follows in a document of one page.
    int delta_bits = bits_for(most - least);
    put_bits(&w, 0, 32);
    put_bits(&w, 0, 32);
    put_bits(&w, objects, 32);  // groups for the first page
    put_bits(&w, objects, 32);  // groups in all
    put_bits(&w, 0, 16);        // one object a group
    put_bits(&w, least, 32);
    put_bits(&w, delta_bits, 16);
    for (int64_t length : part.lengths) put_bits(&w, length - least, delta_bits);
    next_byte(&w);
    for (int64_t i = 0; i < objects; ++i) put_bits(&w, 0, 1);  // no MD5 signatures
    next_byte(&w);
    if (part.outline_objects > 0) {
        out.outline_table = static_cast<int64_t>(w.bytes.size());
        int64_t outline_length = 0;
        for (int64_t i = objects - part.outline_objects; i < objects; ++i)
            outline_length += part.lengths[static_cast<size_t>(i)];
        put_bits(&w, part.outline_number, 32);
        put_bits(&w, part.outline_offset, 32);
        put_bits(&w, part.outline_objects, 32);
        put_bits(&w, outline_length, 32);
    }
    out.bytes = w.bytes;
    return out;
}

static std::string hint_stream(int64_t number, const first_page_part& part) {
    hint_data data = hint_tables(part);
    std::string dict = "<< \r/S " + std::to_string(data.shared_table) + " \r";
    if (data.outline_table) dict += "/O " + std::to_string(data.outline_table) + " \r";
    dict += "/Length " + std::to_string(data.bytes.size()) + " \r>> ";
    return object_text({number, 0, dict + "\rstream\r\n" + data.bytes + "\rendstream"});
}

// The linearized layout: the linearization dictionary, a first-page xref
// section listing every object, the objects with the hint stream just before
// the first page's part, and a main section at the end. /L, /E, /T and /Prev
// are padded to a fixed width, and the hint stream's size depends on lengths
// only, so the offsets found on a first pass hold on the second.
static std::string linearized_pdf(const std::vector<fixture_object>& objects,
                                  const fixture_options& options) {
    int64_t highest = 0;
    for (const fixture_object& object : objects) highest = std::max(highest, object.number);
    int64_t lin_number = highest + 1;
    int64_t hint_number = highest + 2;
    int64_t size = highest + 3;
    size_t page_at = 0;
    while (page_at < objects.size() && objects[page_at].number != 2) ++page_at;
    if (page_at == objects.size()) page_at = 0;
    size_t part_end =
        std::min(objects.size(), page_at + 1 + static_cast<size_t>(options.outline_objects));
    first_page_part part;
    for (size_t i = page_at; i < part_end; ++i)
        part.lengths.push_back(static_cast<int64_t>(object_text(objects[i]).size()));
    part.outline_objects = std::max<int64_t>(0, static_cast<int64_t>(part_end - page_at) - 1);
    if (part.outline_objects) part.outline_number = objects[page_at + 1].number;
    int64_t hint_size = static_cast<int64_t>(hint_stream(hint_number, part).size());
    // Offsets from the body's start: the objects, the hint stream before the page's.
    std::map<int64_t, std::pair<int64_t, int64_t>> relative;
    int64_t at = 0;
    for (size_t i = 0; i <= objects.size(); ++i) {
        if (i == page_at) {
            relative[hint_number] = {at, 0};
            at += hint_size;
        }
        if (i == objects.size()) break;
        relative[objects[i].number] = {at, objects[i].generation};
        at += static_cast<int64_t>(object_text(objects[i]).size());
    }
    int64_t length = 0, first_page_end = 0, main_xref = 0, hint_offset = 0;
    std::string out;
    for (int pass = 0; pass < 2; ++pass) {
        out = "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n";
        int64_t lin_offset = static_cast<int64_t>(out.size());
        out += std::to_string(lin_number) + " 0 obj\r<< \r/Linearized 1 \r/O 2 \r/H [ " +
               padded(hint_offset) + " " + std::to_string(hint_size) + " ] \r/L " + padded(length) +
               "\r/E " + padded(first_page_end) + "\r/N 1 \r/T " +
               padded(main_xref ? main_xref + 10 : 0) + "\r>> \rendobj\r";
        int64_t first_xref = static_cast<int64_t>(out.size());
        std::string trailer = "trailer\r<<\r/Size " + std::to_string(size) + "\r/Root " +
                              std::to_string(options.root) + " 0 R \r/Prev " + padded(main_xref) +
                              "\r>>\rstartxref\r0\r%%EOF\r";
        std::string keyword = (options.padded_xref ? std::string(40, ' ') : "") + "xref\r";
        // Every entry is 20 bytes, so the section's length does not depend on
        // the offsets in it.
        std::map<int64_t, std::pair<int64_t, int64_t>> dummy = relative;
        dummy[lin_number] = {0, 0};
        int64_t body_start =
            first_xref +
            static_cast<int64_t>(keyword.size() +
                                 xref_runs(dummy, true, options.space_cr_entries).size() +
                                 trailer.size());
        std::map<int64_t, std::pair<int64_t, int64_t>> all;
        for (const auto& [number, place] : relative)
            all[number] = {place.first + body_start, place.second};
        all[lin_number] = {lin_offset, 0};
        hint_offset = all[hint_number].first;
        if (!objects.empty()) part.page_offset = all[objects[page_at].number].first - hint_size;
        if (part.outline_objects) part.outline_offset = all[part.outline_number].first - hint_size;
        out += keyword + xref_runs(all, true, options.space_cr_entries) + trailer;
        for (size_t i = 0; i <= objects.size(); ++i) {
            if (i == page_at) out += hint_stream(hint_number, part);
            if (i == objects.size()) break;
            out += object_text(objects[i]);
            // The first page's part ends with its last object.
            if (i + 1 == part_end) first_page_end = static_cast<int64_t>(out.size());
        }
        out += filler(options.filler);
        main_xref = static_cast<int64_t>(out.size());
        out += "xref\r0 1 \r" + entry(0, 65535, 'f', options.space_cr_entries) +
               "trailer\r<<\r/Size " + std::to_string(size) + "\r>>\rstartxref\r" +
               std::to_string(first_xref + (options.padded_xref ? 40 : 0)) + "\r%%EOF\r";
        length = static_cast<int64_t>(out.size());
    }
    return out;
}

std::string build_pdf(const std::vector<fixture_object>& objects, const fixture_options& options) {
    return options.linearized ? linearized_pdf(objects, options) : plain_pdf(objects, options);
}

static int64_t last_startxref(const std::string& pdf) {
    // Searches from the end to get the newest revision's value. The 10 is the length of
    // "startxref\r", and parsing stops at the CR after the digits.
    size_t at = pdf.rfind("startxref\r");
    return at == std::string::npos ? 0 : std::stoll(pdf.substr(at + 10));
}

// The base stays untouched as the start of the result, so offsets taken from `out` are already
// absolute. The new section lists just the given objects and chains to the base's last section
// through /Prev. The caller's `size` has to be above the highest object number in the base and the
// update together.
std::string append_update(const std::string& base, const std::vector<fixture_object>& objects,
                          int64_t root, int64_t size) {
    std::string out = base;
    std::map<int64_t, std::pair<int64_t, int64_t>> offsets;
    for (const fixture_object& object : objects) put_object(&out, object, &offsets);
    int64_t xref = static_cast<int64_t>(out.size());
    out += "xref\r" + xref_runs(offsets, false, false);
    out += "trailer\r<<\r/Size " + std::to_string(size) + "\r/Root " + std::to_string(root) +
           " 0 R \r/Prev " + std::to_string(last_startxref(base)) + " \r>>\rstartxref\r" +
           std::to_string(xref) + "\r%%EOF\r";
    return out;
}

namespace {
// One bookmark with its object number and links. A link of 0 means there is none. `visible` is
// what would show beneath the item if it were open, whether it is or not. The bookmark pointer
// refers into the caller's tree, which has to outlive the item.
struct flat_item {
    const fixture_bookmark* bookmark;
    int64_t number = 0;
    int64_t parent = 0;
    int64_t prev = 0;
    int64_t next = 0;
    int64_t first = 0;
    int64_t last = 0;
    int64_t visible = 0;
};
}  // namespace

// Numbers the items in depth-first order after `root`, and returns the
// number of items visible under the given list when open.
static int64_t flatten(const std::vector<fixture_bookmark>& kids, int64_t parent, int64_t* next,
                       std::vector<flat_item>* items, int64_t* first, int64_t* last) {
    int64_t previous_index = -1;
    int64_t visible = 0;
    for (const fixture_bookmark& kid : kids) {
        flat_item item;
        item.bookmark = &kid;
        // The number is taken before the kids are visited, so a parent comes before its
        // descendants and its next sibling comes after them.
        item.number = (*next)++;
        item.parent = parent;
        // The position is kept rather than a reference, because the recursive call adds to the
        // same vector and may move its contents.
        size_t index = items->size();
        items->push_back(item);
        if (previous_index >= 0) {
            (*items)[static_cast<size_t>(previous_index)].next = item.number;
            (*items)[index].prev = (*items)[static_cast<size_t>(previous_index)].number;
        } else {
            *first = item.number;
        }
        *last = item.number;
        int64_t kid_first = 0, kid_last = 0;
        int64_t below = flatten(kid.kids, item.number, next, items, &kid_first, &kid_last);
        (*items)[index].first = kid_first;
        (*items)[index].last = kid_last;
        (*items)[index].visible = below;
        // A closed kid adds itself alone. An open kid with three leaves followed by a leaf gives 1
        // + 3 + 1 = 5; closed, the same list gives 2.
        visible += 1 + (kid.open ? below : 0);
        previous_index = static_cast<int64_t>(index);
    }
    return visible;
}

std::string build_outline_pdf(const std::vector<fixture_bookmark>& bookmarks,
                              const outline_fixture_options& options) {
    int64_t root = options.first_outline_number;
    int64_t g = options.generation;
    auto ref = [](int64_t n, int64_t gen) {
        return std::to_string(n) + " " + std::to_string(gen) + " R ";
    };
    std::vector<flat_item> items;
    int64_t next = root + 1, first = 0, last = 0;
    int64_t visible = flatten(bookmarks, root, &next, &items, &first, &last);
    std::vector<fixture_object> outline;
    outline.push_back({root, g,
                       lines({"<< ", "/Count " + std::to_string(visible) + " ", "/Type /Outlines ",
                              "/First " + ref(first, g), "/Last " + ref(last, g), ">> "})});
    for (const flat_item& item : items) {
        std::vector<std::string> body = {"<< "};
        if (!item.bookmark->title.empty()) body.push_back("/Title " + item.bookmark->title);
        body.push_back("/Dest [ 2 0 R /Fit ] ");
        body.push_back("/Parent " + ref(item.parent, g));
        if (item.prev) body.push_back("/Prev " + ref(item.prev, g));
        if (item.next) body.push_back("/Next " + ref(item.next, g));
        if (item.first) {
            body.push_back("/First " + ref(item.first, g));
            body.push_back("/Last " + ref(item.last, g));
            int64_t count = item.bookmark->open ? item.visible : -item.visible;
            body.push_back("/Count " + std::to_string(count) + " ");
        }
        body.push_back(">> ");
        outline.push_back({item.number, g, lines(body)});
    }
    std::string pages = std::to_string(next) + " 0 R ";
    fixture_object catalog{1, 0,
                           lines({"<< ", "/Type /Catalog ", "/Pages " + pages,
                                  "/Outlines " + ref(root, g), "/PageMode /UseOutlines ", ">> "})};
    fixture_object page{2, 0,
                        lines({"<< ", "/Type /Page ", "/Parent " + pages,
                               "/MediaBox [ 0 0 612 792 ] ", "/Resources << >> ", ">> "})};
    fixture_object tree{next, 0,
                        lines({"<< ", "/Type /Pages ", "/Kids [ 2 0 R ] ", "/Count 1 ", ">> "})};
    // A linearized file's first page's part is the page and, as the catalog
    // says /PageMode /UseOutlines, the outline after it.
    bool linearized = options.file.linearized;
    std::vector<fixture_object> objects;
    if (!options.catalog_after_outline) objects.push_back(catalog);
    if (linearized) objects.push_back(page);
    objects.insert(objects.end(), outline.begin(), outline.end());
    if (options.catalog_after_outline) objects.push_back(catalog);
    if (!linearized) objects.push_back(page);
    objects.push_back(tree);
    objects.insert(objects.end(), options.extra_objects.begin(), options.extra_objects.end());
    fixture_options file = options.file;
    if (linearized) file.outline_objects = static_cast<int64_t>(outline.size());
    return build_pdf(objects, file);
}

// Nothing is escaped, so backslashes and unbalanced parentheses reach the file as given.
std::string lit(const std::string& bytes) { return "(" + bytes + ")"; }

// Finds the first occurrence, or gives -1 when there is none.
int64_t offset_of(const std::string& text, const std::string& needle) {
    size_t at = text.find(needle);
    return at == std::string::npos ? -1 : static_cast<int64_t>(at);
}

std::string octal_literal(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        char octal[8];
        // The cast keeps bytes above 127 from turning negative where char is signed: 0xE9 is
        // written as \351. Four characters and the terminator fit in the buffer.
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
        out += octal;
    }
    return out + ")";
}
