// Whether the file is signed, for the choice of path: the in-place path
// must not move a signed file's bytes. Its bytes are scanned beside the
// in-place reading: both read every byte of the file, and on a large one
// each pass costs about as much as copying it.
#pragma once

#include <future>
#include <string_view>

// What one pass over the file's bytes finds.
struct byte_scan {
    bool signature = false;       // a /ByteRange, or /Sig as a field or dictionary type
    bool object_streams = false;  // /ObjStm: dictionaries the bytes do not show
};

// The lean reader's answer where it can give one (a /FT /Sig field, or a
// /ByteRange in any revision's dictionaries), else scan_names. Both find a
// signature only by a name the bytes spell out (or one inside an object
// stream), so where names_may_sign finds none the answer is "unsigned"
// without reading an object: asked first where the objects are more than
// one to a KiB of the file.
byte_scan scan_bytes(std::string_view image);

// False when no name in the bytes begins /Sig, /ByteRange or /ObjStm, nor
// holds a # escape: then neither the lean reader nor scan_names can find a
// signature or object streams.
bool names_may_sign(std::string_view image);

// The pass over every name of the file's bytes that scan_bytes makes where
// the lean reader cannot tell: /ByteRange, or /Sig as a name, anywhere.
byte_scan scan_names(std::string_view image);

// True when the file holds a signature. `scan` is scan_bytes(image), the
// pass made first; where that shows no signature but object streams, the
// library opens the file to look.
bool has_signature(std::string_view image, const byte_scan& scan);

// Starts scan_bytes on a thread of its own where one can be had, else leaves
// it to run when its result is asked for. `image` must outlive the result,
// which has_signature(image, scan) completes.
std::future<byte_scan> start_signature_scan(std::string_view image);
