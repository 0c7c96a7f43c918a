// The tool's own reading of cross-reference sections, independent of the PDF
// library: whether the input's chain of sections holds as written, and
// whether the section an update appends says what it must. Standard library
// only, so that it is a second reader beside the library. A cross-reference
// stream's rows it reads as the fast reader does (appending/xref_stream, with
// the limits of reading/pdf_limits): what the rows say it checks on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The input's chain as a reader walks it: from the last startxref through
// every /Prev (and a hybrid table's /XRefStm), each landing on a section.
struct chain_report {
    bool sound = false;             // every section reached reads as one
    int64_t last_offset = -1;       // what the last startxref gives
    bool last_is_stream = false;    // the section it names is a cross-reference stream
    const char* unsound = nullptr;  // when not sound: why, a static phrase
    int64_t highest_stream = -1;    // the highest number of a cross-reference stream reached
};

// Offsets count from `header`, where %PDF- stands.
chain_report read_chain(std::string_view image, int64_t header);

// The highest number of an "N G obj" header anywhere in `image` (past
// 8388607, which no reader takes, none counts), or -1: where a damaged
// file's sections do not read, the numbers its objects hold. Loose on
// purpose, as a reader that repairs is: a header run into the bytes around
// it ("14 0 objobj", "\xff8 0 obj") counts, and a bound too high costs
// nothing.
int64_t highest_header_number(std::string_view image);

// One object the update wrote, where it wrote it.
struct written_object {
    int64_t number = 0;
    int64_t generation = 0;
    int64_t offset = 0;  // from the header
};

// What the appended section must say.
struct section_expectation {
    std::vector<written_object> objects;  // each must be listed where it was written
    int64_t prev = -1;                    // the /Prev it must give; -1: none at all
};

// Reads the section that the last startxref of `image` + `appended` names,
// in `appended`: it must parse (table or stream), every offset it lists must
// be the first byte of "N G obj" of its number, an object stream's entry must name an
// object the section lists, /Size must cover every number, and /Prev must be
// as expected and name a section. Returns what failed, or "" when it holds.
std::string check_appended_section(std::string_view image, std::string_view appended,
                                   int64_t header, const section_expectation& expected);
