// The lean reader's view of a file: its cross-reference sections read into
// one entry per object number, and objects found by their entries, plain or
// in object streams, with nothing of the file's content model built. Any
// surprise makes it decline, and the general reader reads the file. A
// cross-reference stream's rows it reads as the section check does
// (appending/xref_stream), the check keeping its own reading of the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lean/lean_crypt.h"

// The bytes read: the input, then (reading an output back) the update.
struct lean_bytes {
    std::string_view image;
    std::string_view appended;
    int64_t header = 0;  // where %PDF- stands: offsets count from there
};

// Where an object is, from the newest section that lists it.
struct lean_entry {
    int64_t field2 = 0;   // offset, or the number of its object stream
    uint32_t field3 = 0;  // generation, or its index in the stream
    uint8_t type = 0;     // 0 not listed, 1 plain, 2 in an object stream, 3 free
    uint8_t section = 0;  // the section that listed it, counted modulo 256
};

// An object stream inflated, kept while objects of it are still read.
struct object_stream {
    std::string data;
    std::vector<int64_t> numbers, offsets;  // its header's pairs, offsets from /First
    int64_t first = 0;
    int64_t left = 0;  // objects not read yet
};

struct lean_file {
    lean_bytes bytes;
    std::vector<lean_entry> entries;  // by object number
    // Where set, another file's entries, read by find_object in place of
    // these: a reader on a thread of its own shares them, with its own streams.
    const std::vector<lean_entry>* shared = nullptr;
    int64_t size = 0;          // the last trailer's /Size
    int64_t last_offset = -1;  // what the last startxref says
    bool last_is_stream = false;
    std::string trailer;  // the last trailer's dictionary as the file writes it
    // Plain objects of older revisions that a later section replaced, by
    // offset: a signature in any revision counts.
    std::vector<int64_t> replaced;
    // Each cross-reference stream's object number and offset.
    std::vector<std::pair<int64_t, int64_t>> section_streams;
    lean_crypt crypt;
    std::unordered_map<int64_t, object_stream> streams;
    // By object number, set once an object stream's objects have been found
    // to be plain values: shared by every reader of the file, so that the
    // threads that open one stream check its objects once between them.
    std::shared_ptr<std::vector<std::atomic<bool>>> streams_checked;
    size_t stream_bytes = 0;            // held in `streams`
    std::vector<int64_t> read_through;  // streams whose every object has been read
    int64_t inflations = 0;
    std::string scratch;   // a reused buffer for decryption
    std::string inflated;  // and one for inflating
    uint8_t section = 0;   // the section being read
    bool hybrid = false;   // reading a table's /XRefStm: its free entries give way
};

// One object as found: its value's text, and whether its strings are
// encrypted on their own (a plain object of an encrypted file).
struct lean_object {
    std::string_view text;  // from the value's first byte to the end of its buffer
    // In `text`: the value's end in a plain object; in an object stream the
    // end of the object's slot, which its reader must find one value fills.
    int64_t value_end = 0;
    bool plain = true;
    bool is_stream = false;   // a dictionary followed by stream data
    int64_t stream_data = 0;  // in `text`, where the data starts
};

// Reads every section from the last startxref through /Prev and /XRefStm.
// False when anything does not read as expected. With `older`, the
// sections of a file that `bytes` append to, read already: where the chain
// reaches them, their entries (taken from `older`) are met as they were read.
bool read_lean_sections(const lean_bytes& bytes, lean_file* file, lean_file* older = nullptr);

// The value of key `key` in the dictionary whose "<<" is at `pos` of
// `text`: its [start, end) in `*value`. False when the dictionary does not
// read or lacks the key.
bool dictionary_value(std::string_view text, int64_t pos, std::string_view key, int64_t* start,
                      int64_t* end);

enum class lookup { found, missing, declined };

// Makes `reader` read `file`'s bytes with its key and its entries, with
// object streams of its own: a reader for a thread of its own.
void share_file(const lean_file& file, lean_file* reader);

// Finds object `number` `generation`: missing when no entry lists it (a
// reader takes it as null), declined when its entry does not lead to it.
lookup find_object(lean_file* file, int64_t number, int64_t generation, lean_object* object);

// The numbers object stream `number` holds, in its order: the stream is
// inflated (once) and kept like any other. Null when it does not read.
const std::vector<int64_t>* stream_numbers(lean_file* file, int64_t number);

// The bytes at offset `offset` (from the header) of the file and after.
std::string_view bytes_at(const lean_bytes& bytes, int64_t offset, int64_t* pos);

// Lets go of object streams that are read through, or of all but the
// newest when too many bytes are held; no view from find_object may be
// held across this call.
void let_go_of_streams(lean_file* file);
