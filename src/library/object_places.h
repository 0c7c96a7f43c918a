// Where each of the input's objects stands, as the PDF library lists it,
// checked against the file's bytes: a plain object on the first byte of its
// "N G obj", an object in a stream at the place its stream's header gives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/general_reader.h"

// One object's place: type 1 (offset from the header, generation) or 2
// (object stream, index); as an entry of a section the update writes, also
// type 0 (free, the next generation).
struct object_place {
    int64_t number = 0;
    int type = 1;
    int64_t field2 = 0;
    int64_t field3 = 0;
};

// True when every entry of the library's table leads a reader to its object
// as it stands: a plain object's offset to its "N G obj" (white space or a
// comment before it aside, and digits before it too: readers seek to the
// offset and read from there), an object stream's header naming the object
// at its entry's index. Where one does not, a reader that repairs what it meets
// reads the file otherwise than its sections say. `*highest` is raised to
// the highest number the table lists.
bool entries_land(general_document* document, std::string_view image, int64_t header,
                  int64_t* highest);

// The places of every object of the library's table, by number, one each:
// of two generations the one written last in the file; a plain object's
// offset moved to the first byte of its header, an object in a stream given
// the index its stream's header gives it. Where an entry leads nowhere, the
// library is made to read that object (it rebuilds its table as it finds
// it wrong) and that object's entry is taken from the rebuilt table; the
// others stay as first read. Returns "" or what cannot be placed.
std::string place_objects(general_document* document, std::string_view image, int64_t header,
                          std::vector<object_place>* places);
