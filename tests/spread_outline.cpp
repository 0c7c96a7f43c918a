/*
 * Builds a whole PDF in one string, with the outline's links worked out before any item is
 * written. Object numbers follow from the counts alone, so the catalog, page tree and items can
 * refer to objects that come later. Each object goes out through one helper that notes its byte
 * offset, and those offsets become the cross-reference table at the end. Nothing random or timed
 * enters, so equal arguments give equal bytes.
 */
#include "spread_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// One item in tree order: its parent's and siblings' object numbers (0: none).
struct spread_item {
    // Here count takes in descendants at every depth, not just direct children.
    int64_t parent = 0, prev = 0, next = 0, first = 0, last = 0, count = 0;
    int level = 0;
};

struct object_writer {
    std::string out;
    std::vector<int64_t> offsets;  // by object number; 0 unwritten
};
}  // namespace

static const int64_t top_items = 10;

// The offset is taken before the body is appended, so it points at the header's first digit. The
// vector grows to the highest number plus one, which is also what /Size needs.
static void put(object_writer* w, int64_t number, const std::string& body) {
    if (static_cast<size_t>(number) >= w->offsets.size())
        w->offsets.resize(static_cast<size_t>(number) + 1, 0);
    w->offsets[static_cast<size_t>(number)] = static_cast<int64_t>(w->out.size());
    w->out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

static std::string ref(int64_t number) { return std::to_string(number) + " 0 R"; }

// Links `kids` (object numbers, in order) under `parent`.
static void link_kids(std::vector<spread_item>* items, int64_t first_number, int64_t parent,
                      const std::vector<int64_t>& kids) {
    // The first kid keeps prev at 0 and the last keeps next at 0, which item_body reads as no such
    // key. The parent's own first, last and count are left to the caller.
    for (size_t k = 0; k < kids.size(); ++k) {
        spread_item& item = (*items)[static_cast<size_t>(kids[k] - first_number)];
        item.parent = parent;
        if (k > 0) item.prev = kids[k - 1];
        if (k + 1 < kids.size()) item.next = kids[k + 1];
    }
}

// The items, numbered from `first_number` in tree order; the root's
// first and last child in `*root`.
static std::vector<spread_item> spread_tree(int64_t count, int64_t first_number,
                                            spread_item* root) {
    // For 1000 items this is the square root of 100, so 10: ten tops, 100 sections and 890
    // subsections. When it rounds to 0, at a count of 2 or less, the tops already take every item,
    // so no subsections are left without a section.
    int64_t per_top = std::max<int64_t>(
        0, std::llround(std::sqrt(static_cast<double>(count) / static_cast<double>(top_items))));
    int64_t tops = std::min(top_items, count);
    int64_t sections = std::min(tops * per_top, count - tops);
    int64_t subsections = count - tops - sections;
    std::vector<spread_item> items(static_cast<size_t>(count));
    std::vector<int64_t> top_numbers;
    int64_t number = first_number;
    int64_t section_index = 0;
    for (int64_t t = 0; t < tops; ++t) {
        // A parent takes its number before its children do, which gives tree order and makes
        // number - first_number the index in items.
        int64_t top = number++;
        top_numbers.push_back(top);
        std::vector<int64_t> section_numbers;
        // Differences of rounded-down running totals add up to exactly the whole. With 12 items
        // there are 2 sections for 10 tops: the fifth and the tenth top get one each, the others
        // none.
        int64_t these = sections * (t + 1) / tops - sections * t / tops;
        for (int64_t s = 0; s < these; ++s, ++section_index) {
            int64_t section = number++;
            section_numbers.push_back(section);
            // The same split, over the sections of all tops together, so section_index must not
            // restart with each top. With 890 subsections in 100 sections the first gets 8 and the
            // second 17 - 8 = 9.
            int64_t below = subsections * (section_index + 1) / sections -
                            subsections * section_index / sections;
            std::vector<int64_t> sub_numbers;
            for (int64_t u = 0; u < below; ++u) {
                sub_numbers.push_back(number);
                items[static_cast<size_t>(number - first_number)].level = 2;
                ++number;
            }
            link_kids(&items, first_number, section, sub_numbers);
            spread_item& si = items[static_cast<size_t>(section - first_number)];
            si.level = 1;
            if (!sub_numbers.empty()) {
                si.first = sub_numbers.front();
                si.last = sub_numbers.back();
                si.count = static_cast<int64_t>(sub_numbers.size());
            }
        }
        link_kids(&items, first_number, top, section_numbers);
        spread_item& ti = items[static_cast<size_t>(top - first_number)];
        if (!section_numbers.empty()) {
            ti.first = section_numbers.front();
            ti.last = section_numbers.back();
            // The sections' own counts must be set by now. In the 1000-item case the first top has
            // 10 sections holding 89 subsections, so 99.
            ti.count = static_cast<int64_t>(section_numbers.size());
            for (int64_t s : section_numbers)
                ti.count += items[static_cast<size_t>(s - first_number)].count;
        }
    }
    // The outline root must be the object numbered just before the first item, as 3 and 4 are in
    // spread_outline_pdf.
    link_kids(&items, first_number, first_number - 1, top_numbers);
    if (!top_numbers.empty()) {
        root->first = top_numbers.front();
        root->last = top_numbers.back();
    }
    root->count = count;
    return items;
}

static std::string item_body(const spread_item& item, int64_t index, int64_t count,
                             int64_t first_page, int64_t pages) {
    static const char* const kinds[] = {"Chapter", "Section", "Subsection"};
    std::string body = "<< /Title (" + std::string(kinds[item.level]) + " results " +
                       std::to_string(index + 1) + ") /Parent " + ref(item.parent);
    if (item.prev) body += " /Prev " + ref(item.prev);
    if (item.next) body += " /Next " + ref(item.next);
    if (item.first) {
        body += " /First " + ref(item.first) + " /Last " + ref(item.last) + " /Count " +
                std::to_string(item.count);
    }
    // Rounds down, and index stays below count, so the page stays below pages: with 2000 items on
    // 1000 pages, items 0 and 1 go to page 0 and item 1999 to page 999.
    int64_t page = index * pages / count;
    body += " /Dest [" + ref(first_page + 3 * page) + " /XYZ 0 792 0] >>";
    return body;
}

// A page, its content stream and its image: three objects from `number`.
static void put_page(object_writer* w, int64_t number, int64_t tree) {
    put(w, number,
        "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 612 792] /Contents " +
            ref(number + 1) + " /Resources << /XObject << /Im1 " + ref(number + 2) + " >> >> >>");
    std::string content = "q 16 0 0 16 72 700 cm /Im1 Do Q\n";
    // The content's closing line feed is counted in /Length, while the image below has an
    // uncounted one before endstream.
    put(w, number + 1,
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    // 64 by 64 grey pixels of noise, which no filter makes smaller.
    std::string pixels(size_t{64} * 64, '\0');
    // Seeding from the object number gives the images different starting states. The low bit is
    // forced on because these shifts and xors would never leave a state of zero.
    auto state = static_cast<uint32_t>(number) * 2654435761u | 1u;
    for (char& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = static_cast<char>(state & 0xFF);
    }
    put(w, number + 2,
        "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Length " +
            std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
}

std::string spread_outline_pdf(int64_t count, int64_t pages) {
    object_writer w;
    w.out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    const int64_t outline = 3, first_item = 4, tree = 2;
    // Each page takes three numbers, so with 1000 items the pages are objects 1004, 1007, 1010 and
    // so on.
    const int64_t first_page = first_item + count;
    put(&w, 1, "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outline) + " >>");
    std::string kids;
    for (int64_t p = 0; p < pages; ++p) kids += (p ? " " : "") + ref(first_page + 3 * p);
    put(&w, tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    spread_item root;
    std::vector<spread_item> items = spread_tree(count, first_item, &root);
    std::string root_body = "<< /Type /Outlines";
    if (root.first) root_body += " /First " + ref(root.first) + " /Last " + ref(root.last);
    put(&w, outline, root_body + " /Count " + std::to_string(count) + " >>");
    for (int64_t i = 0; i < count; ++i) {
        put(&w, first_item + i,
            item_body(items[static_cast<size_t>(i)], i, count, first_page, pages));
    }
    for (int64_t p = 0; p < pages; ++p) put_page(&w, first_page + 3 * p, tree);
    auto xref = static_cast<int64_t>(w.out.size());
    w.out += "xref\n0 " + std::to_string(w.offsets.size()) + "\n0000000000 65535 f \n";
    char entry[24];
    for (size_t n = 1; n < w.offsets.size(); ++n) {
        // Each entry must be exactly 20 bytes, since readers find entries by multiplying; the
        // space before the line feed makes up the two-byte line end.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(w.offsets[n]));
        w.out += entry;
    }
    w.out += "trailer\n<< /Size " + std::to_string(w.offsets.size()) + " /Root " + ref(1) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return w.out;
}
