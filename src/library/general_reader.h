// The general reader: the outline of a PDF file in any layout, read with
// qpdf's library into the shared outline model. Every function here catches
// the library's exceptions and returns the tool's own status.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/file_password.h"
#include "base/message_log.h"
#include "base/run_status.h"
#include "reading/outline_model.h"

// The opened document, kept for the update writer; its type is known only
// inside this folder.
struct general_document;
struct general_document_deleter {
    void operator()(general_document* document) const;
};
using general_document_ptr = std::unique_ptr<general_document, general_document_deleter>;

// What the library reads: the file's bytes, then (reading an output back)
// the update after them, under the file's own name for its messages.
struct general_source {
    std::string_view image;
    std::string_view appended;
    std::string name = "input";
};

// The password to open a file with, and what became of it.
struct password_attempt {
    file_password password;  // when not given, the empty user password is tried
    bool needed = false;     // out: the file needs a password, and none given opened it
    bool unmatched = false;  // out: the one given did not match, the file opened without one
};

// Opens the source (whose bytes must outlive `*document`) and reads its outline tree
// into `model` (when not null): links as indices, titles as bytes. Returns ok, no_bookmarks
// when there is no outline item, refused (with a line in `messages`) when
// the file cannot be opened (the library's own words after the reason), or
// out_of_memory. A password given is tried as it stands, then in
// PDFDocEncoding (the older revisions' passwords are bytes of that
// encoding); where neither opens the file, the empty one is.
run_status read_general(const general_source& source, general_document_ptr* document,
                        outline_model* model, message_log* messages,
                        password_attempt* password = nullptr);

// The same on `image` alone, named "input".
run_status read_general(std::string_view image, general_document_ptr* document,
                        outline_model* model, message_log* messages);

// Opens `image` only, as read_general does, without reading the outline.
run_status open_general(std::string_view image, general_document_ptr* document,
                        message_log* messages);

// Refuses (with a line in `messages`) an encrypted file whose permissions
// forbid assembling the document, unless it was opened with its owner
// password, or whose string method is not known.
run_status check_permissions(general_document* document, message_log* messages);

// True when the document's form has a signature field.
bool has_signature_field(general_document* document);

// True when the library opened the file: it read its cross-references (or
// rebuilt them) and its trailer.
bool library_opened(const general_document_ptr& document);

// Appends the library's warnings so far to `messages`, one line each.
void take_warnings(general_document* document, message_log* messages);
