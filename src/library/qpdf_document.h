// What the update folder keeps of a document the PDF library has opened.
// Included only by this folder's sources: no library type leaves it.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <unordered_map>
#include <vector>

struct general_document {
    QPDF pdf;
    // By outline item index, the item's object as the library holds it.
    std::vector<QPDFObjectHandle> items;
    // What the library said while reading: the first warnings in full, how
    // many there were, and their kinds (the text without the numbers).
    std::vector<std::string> shown;
    size_t warning_count = 0;
    std::unordered_map<std::string, std::string> kinds;  // kind, its first warning
    // Objects the library warned about as it parsed them (what it read may be
    // its own invention), by object_key, with its first warning on each.
    std::unordered_map<int64_t, std::string> damaged;
    // It warned about the file itself: its cross-references were rebuilt or
    // its trailer is wrong, so the objects are where the library found them.
    bool repaired = false;
    // It warned while parsing the trailer: what it read there may be its own.
    bool trailer_guessed = false;
    // The library opened the file: it read (or rebuilt) the cross-references and the trailer.
    bool opened = false;
};

// An object number and generation as one key.
int64_t object_key(QPDFObjGen id);

// Takes the library's warnings since the last call into `document`.
void collect_warnings(general_document* document);
