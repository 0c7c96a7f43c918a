// The cross-reference sections a PDF reader uses, found as a reader finds
// them: the last startxref searched back from the end of the file, then each
// trailer's /Prev, and in a linearized file the first-page section, all by
// offset, wherever their keywords stand on their lines.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/message_log.h"
#include "base/run_status.h"
#include "reading/document_map.h"

// How a reader comes to a section: by the startxref value, by the /Prev of
// the link before it, or (the first page of a linearized file) by its place
// right after the linearization dictionary.
enum class link_source { startxref, prev, position };

// One section reached: where the offset that named it pointed, its keyword,
// the end of its trailer's dictionary, and the startxref keyword that ends
// its revision (-1 when none follows the trailer).
struct chain_link {
    link_source source = link_source::startxref;
    int64_t offset = 0;
    int64_t keyword = 0;
    int64_t end = 0;
    int64_t startxref = -1;
};

struct xref_chain {
    int64_t startxref_keyword = -1;
    std::vector<chain_link> links;  // in the order a reader meets them
};

// A reader's walk over one section: subsection headers and entries in turn.
struct xref_cursor {
    std::string_view text;
    int64_t pos = 0;
    int64_t left = 0;    // entries still to come in this subsection
    int64_t object = 0;  // the object number of the next entry
    bool cut = false;    // the text goes on past the view: a step that reaches its end is not taken
};

// `more`: the step reached the end of a cut view, and nothing was read.
enum class xref_step { entry, subsection, trailer, broken, more };

// Positions `cursor` after the xref keyword that `offset` names (white space
// before it allowed, as readers allow); false when there is none.
bool open_xref_section(std::string_view text, int64_t offset, xref_cursor* cursor,
                       int64_t* keyword);

// The next step: an entry (into `entry`), a subsection header (its position
// and first object in `entry`), the trailer keyword, or text that is neither.
xref_step next_xref_step(xref_cursor* cursor, xref_entry* entry);

// The step next_xref_step takes when it is to an entry written as tables
// almost always are, ten digits, five digits and the flag: true after
// taking it, false (the cursor left alone) for next_xref_step to take.
bool next_plain_entry(xref_cursor* cursor, xref_entry* entry);

// Reads the trailer's dictionary after its keyword: the /Prev, and where the
// dictionary ends. False when no whole dictionary follows.
bool read_chain_trailer(xref_cursor* cursor, number_site* prev, int64_t* end);

// The keyword before the number that names the last section.
inline constexpr std::string_view startxref_word = "startxref";

// The position of the last startxref followed by an integer, searched back
// from the end of `text`; -1 when there is none.
int64_t last_startxref(std::string_view text);

// The token after the startxref keyword at `keyword`: the number a reader
// takes, where it is an integer. Every reader of a startxref value reads it here.
pdf_token startxref_number(std::string_view text, int64_t keyword);

// The value after the last startxref of `text` (see last_startxref); -1
// when there is none.
int64_t last_startxref_value(std::string_view text);

// True when the tokens at `pos` read `number` G obj, as a reader looking up
// an entry's object expects them.
bool object_at(std::string_view text, int64_t pos, int64_t number);

// The startxref that ends the revision of a trailer whose dictionary ends
// at `end`: the first "startxref" followed by an integer on the rest of the
// trailer's line or on the next line that is not blank, wherever it stands
// there, as a reader that cuts the file at each %%EOF finds it. -1 when none.
int64_t revision_startxref(std::string_view text, int64_t end);

// Follows the chain in `image`, adds to `map` every section and startxref
// value it reaches that the line pass did not find (the last startxref, and
// the one that ends each revision whose trailer it reaches), so that they
// are relocated too, and records the chain. Returns ok, or refused after an
// "Error - ..." line when a section reached cannot be read or lies inside
// the outline region.
run_status follow_xref_chain(std::string_view image, document_map* map, xref_chain* chain,
                             message_log* log);
