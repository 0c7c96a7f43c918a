// Writes small PDF files in the layout the tool reads: carriage-return line
// ends, one key per line, a cross-reference table with correct offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct fixture_object {
    int64_t number = 0;
    int64_t generation = 0;
    std::string body;  // the lines between the header and endobj, \r-separated
};

struct fixture_options {
    bool linearized = false;        // a linearization dictionary, two xref sections, hints
    bool space_cr_entries = false;  // entries end in space CR instead of CR LF
    bool padded_xref = false;       // the xref keyword after a run of spaces
    int64_t root = 1;               // the catalog's object number
    int64_t filler = 0;             // bytes of comment lines just before the (main) xref
    // Linearized: the first page's part is the page object, number 2, and the
    // `outline_objects` objects after it in the list, the outline's (its root
    // first). The hint tables describe them; the hint stream stands before them.
    int64_t outline_objects = 0;
};

// One body from lines; each line gets a trailing \r but the last.
std::string lines(const std::vector<std::string>& body_lines);

// A whole file with the given objects in this order.
std::string build_pdf(const std::vector<fixture_object>& objects,
                      const fixture_options& options = {});

// `base` with an incremental update appended: the objects, a new xref
// section (one subsection per run of consecutive numbers) and a trailer whose
// /Prev is the base's startxref.
std::string append_update(const std::string& base, const std::vector<fixture_object>& objects,
                          int64_t root, int64_t size);

// A bookmark for the usual outline fixtures.
struct fixture_bookmark {
    std::string title;  // the /Title value as written, delimiters included; empty: no /Title
    std::vector<fixture_bookmark> kids;
    bool open = true;
};

struct outline_fixture_options {
    fixture_options file;
    int64_t first_outline_number = 3;  // the root; items follow in rising numbers
    int64_t generation = 0;
    bool catalog_after_outline = false;
    std::vector<fixture_object> extra_objects;  // written after the page tree
};

// A literal string value: the bytes in parentheses.
std::string lit(const std::string& bytes);

// A document of one page (object 2) whose catalog (object 1) names an outline
// of these bookmarks. Items use /Dest [ 2 0 R /Fit ].
std::string build_outline_pdf(const std::vector<fixture_bookmark>& bookmarks,
                              const outline_fixture_options& options = {});

// The offset of the first occurrence of `needle` in `text`; -1 when none.
int64_t offset_of(const std::string& text, const std::string& needle);

// `text` as a literal string with every byte an octal escape, as some
// writers store titles.
std::string octal_literal(const std::string& text);
