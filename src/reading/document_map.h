// Everything the one pass over the file records besides the outline records:
// the numbers that hold byte offsets, and what decides whether the file can
// be rewritten at all.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "reading/object_header.h"
#include "reading/pdf_lexer.h"

// A decimal number in the image.
struct number_site {
    int64_t pos = -1;   // first digit (or sign); -1 when absent
    int64_t width = 0;  // its bytes
    int64_t value = 0;
    int64_t room = 0;  // spaces that follow it on its line, free to take digits
};

// The number `token` as a site to patch, with the spaces after it that may
// take more digits.
number_site site_of(std::string_view text, const pdf_token& token);

// One cross-reference entry as read; entries are not kept, but read again
// from the image where they are needed.
struct xref_entry {
    number_site offset;  // the ten-digit offset field
    int64_t object_number = 0;
    int64_t generation = 0;
    bool in_use = false;
};

// The entries of a subsection are found again by where each one's offset
// field starts: at an even step from the first, as tables are written, or
// else listed in the map's entry_positions.
struct xref_subsection {
    int64_t header_pos = 0;
    bool loaded = false;  // its header read as first object and count
    int64_t first_object = 0;
    int64_t count = 0;        // entries read
    int64_t first_entry = 0;  // entry 0's offset field
    int64_t step = 0;         // from one entry's offset field to the next
    int64_t listed = -1;      // when not evenly spaced: entry 0's index in entry_positions
    int64_t entries_end = 0;  // just after the last entry
};

struct xref_section {
    int64_t keyword_pos = -1;   // the xref line; -1 for a trailer without one
    int64_t entries_start = 0;  // just after the xref line
    std::vector<xref_subsection> subsections;
    bool has_trailer = false;
    number_site prev;  // the trailer's /Prev
};

struct document_map {
    std::vector<xref_section> xref_sections;
    std::vector<int64_t> entry_positions;  // of the entries of unevenly spaced subsections
    std::vector<number_site> startxref_records;
    bool linearized = false;
    number_site linearized_length;  // /L
    number_site main_xref_offset;   // /T
    number_site first_page_end;     // /E
    bool outlines_seen = false;
    int64_t outlines_object = 0;
    int64_t outlines_generation = 0;
    int64_t outline_start = -1;          // the outline root's header
    int64_t outline_end = -1;            // just after the last endobj line of the region
    std::vector<object_header> headers;  // object headers outside the region
    int64_t xref_stream_pos = -1;        // a /Type /XRef object, or /XRefStm
    int64_t encrypt_pos = -1;            // /Encrypt in a trailer
};
