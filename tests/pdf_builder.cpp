/*
 * Assembles small PDF files as strings for the tests. build_outline_pdf flattens nested bookmarks
 * into numbered objects and passes them to build_pdf, which lays them out plainly or linearized;
 * append_update adds a further revision to a finished file. put_object notes where an object
 * starts as it writes it, and the cross-reference writers turn that map into entries, so objects
 * have to be written before their table can be. Offsets count from the start of the string being
 * written to, which the linearized layout corrects for afterwards.
 */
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

// The linearized layout: the linearization dictionary, a first-page xref
// section listing every object, the objects, and a main section at the end.
// /L, /E, /T and /Prev are padded to a fixed width, so the offsets found on
// a first pass hold on the second.
static std::string linearized_pdf(const std::vector<fixture_object>& objects,
                                  const fixture_options& options) {
    int64_t highest = 0;
    for (const fixture_object& object : objects) highest = std::max(highest, object.number);
    // The two added objects take the numbers after the highest one in use: with objects up to 7
    // they are 8 and 9, and /Size is 10.
    int64_t lin_number = highest + 1;
    int64_t hint_number = highest + 2;
    int64_t size = highest + 3;
    // A hint stream of zeros: readers find one where /H says, though its
    // tables describe nothing.
    std::string hint_data(64, '\0');
    std::string hint = std::to_string(hint_number) + " 0 obj\r<< \r/S 36 \r/Length " +
                       std::to_string(hint_data.size()) + " \r>> \rstream\r\n" + hint_data +
                       "\rendstream\rendobj\r";
    // The body: the hint stream first, then the objects; offsets from its start.
    std::string body = hint;
    std::map<int64_t, std::pair<int64_t, int64_t>> relative;
    relative[hint_number] = {0, 0};
    for (const fixture_object& object : objects) put_object(&body, object, &relative);
    // The first pass writes these as zeros and then sets them; the second pass writes the values
    // found.
    int64_t length = 0, first_page_end = 0, main_xref = 0, hint_offset = 0;
    std::string out;
    for (int pass = 0; pass < 2; ++pass) {
        out = "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n";
        int64_t lin_offset = static_cast<int64_t>(out.size());
        // /T is ten past the start of the main section, the length of "xref\r0 1 \r", so it lands
        // on that section's first entry.
        out += std::to_string(lin_number) + " 0 obj\r<< \r/Linearized 1 \r/O 2 \r/H [ " +
               padded(hint_offset) + " " + std::to_string(hint.size()) + " ] \r/L " +
               padded(length) + "\r/E " + padded(first_page_end) + "\r/N 1 \r/T " +
               padded(main_xref ? main_xref + 10 : 0) + "\r>> \rendobj\r";
        int64_t first_xref = static_cast<int64_t>(out.size());
        // The front trailer leads to the main section through /Prev and has 0 as its own
        // startxref. The startxref at the end of the file is the one that names the front section.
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
        // The body was built before its place was known, so its offsets are moved by body_start.
        // The dictionary comes before the body and has an absolute offset already.
        std::map<int64_t, std::pair<int64_t, int64_t>> all;
        for (const auto& [number, place] : relative)
            all[number] = {place.first + body_start, place.second};
        all[lin_number] = {lin_offset, 0};
        // The hint stream is the first thing in the body, so the two offsets are equal.
        hint_offset = body_start;
        out += keyword + xref_runs(all, true, options.space_cr_entries) + trailer + body;
        // The first page's part ends with the page object, number 2.
        first_page_end = static_cast<int64_t>(out.size());
        // Takes the start of the object listed after the page. When the page is last in the list,
        // the end of the body stands.
        for (size_t i = 0; i + 1 < objects.size(); ++i)
            if (objects[i].number == 2) first_page_end = all[objects[i + 1].number].first;
        out += filler(options.filler);
        main_xref = static_cast<int64_t>(out.size());
        // startxref steps over the 40 spaces that padded_xref puts in front of the front section's
        // keyword.
        out += "xref\r0 1 \r" + entry(0, 65535, 'f', options.space_cr_entries) +
               "trailer\r<<\r/Size " + std::to_string(size) + "\r>>\rstartxref\r" +
               std::to_string(first_xref + (options.padded_xref ? 40 : 0)) + "\r%%EOF\r";
        // Known once the last byte is written, although /L near the start needs it; the second
        // pass fills it in.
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
    // Objects 1 and 2 are the catalog and the page, so the outline has to start above them. The
    // file options' root has to be 1 for the trailer to find the catalog.
    int64_t root = options.first_outline_number;
    int64_t g = options.generation;
    auto ref = [](int64_t n, int64_t gen) {
        return std::to_string(n) + " " + std::to_string(gen) + " R ";
    };
    std::vector<flat_item> items;
    int64_t next = root + 1, first = 0, last = 0;
    // Leaves `next` at the first number after the bookmarks, which the page tree node then takes.
    int64_t visible = flatten(bookmarks, root, &next, &items, &first, &last);
    std::vector<fixture_object> outline;
    outline.push_back({root, g,
                       lines({"<< ", "/Count " + std::to_string(visible) + " ", "/Type /Outlines ",
                              "/First " + ref(first, g), "/Last " + ref(last, g), ">> "})});
    for (const flat_item& item : items) {
        std::vector<std::string> body = {"<< "};
        // The title is inserted as PDF syntax, so it must bring its own delimiters, as lit and
        // octal_literal give it. An empty one leaves the key out.
        if (!item.bookmark->title.empty()) body.push_back("/Title " + item.bookmark->title);
        body.push_back("/Dest [ 2 0 R /Fit ] ");
        body.push_back("/Parent " + ref(item.parent, g));
        if (item.prev) body.push_back("/Prev " + ref(item.prev, g));
        if (item.next) body.push_back("/Next " + ref(item.next, g));
        if (item.first) {
            body.push_back("/First " + ref(item.first, g));
            body.push_back("/Last " + ref(item.last, g));
            // The sign carries the state: a closed item over two visible kids gets -2, an open one
            // 2.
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
    std::vector<fixture_object> objects;
    // This changes where the catalog lies in the file, not its number.
    if (!options.catalog_after_outline) objects.push_back(catalog);
    objects.insert(objects.end(), outline.begin(), outline.end());
    if (options.catalog_after_outline) objects.push_back(catalog);
    // The page tree node comes right after the page, so in the linearized layout /E is the start
    // of that node.
    objects.push_back(page);
    objects.push_back(tree);
    // Extra objects need numbers of their own: a repeated one would take over the cross-reference
    // entry of the object written earlier.
    objects.insert(objects.end(), options.extra_objects.begin(), options.extra_objects.end());
    return build_pdf(objects, options.file);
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
