// The update path's refusal reasons and diagnostics, one line each.
#pragma once

#include <string>
#include <string_view>

#include "base/message_log.h"
#include "base/run_status.h"

inline constexpr const char* damaged_reason =
    "the file is damaged; repair it with: qpdf in.pdf repaired.pdf";
inline constexpr const char* needs_password_reason =
    "the file is encrypted and needs a password to open: give it with --password-file=FILE "
    "(or --password=PASSWORD)";
inline constexpr const char* wrong_password_reason = "the password given does not open the file";
inline constexpr const char* unmatched_password_warning =
    "the password given does not match; the file opens without one, and its permissions apply";
inline constexpr const char* assembly_forbidden_reason =
    "the file's permissions forbid assembling the document (bit 11, assemble), which changing "
    "its bookmarks needs; the owner password (--password) lifts them";
inline constexpr const char* modify_forbidden_reason =
    "the file's permissions forbid modifying the document (bit 4, modify), which changing its "
    "bookmarks needs; the owner password (--password) lifts them";
inline constexpr const char* unknown_encryption_reason =
    "the file is encrypted with a method this tool cannot write";
inline constexpr const char* signed_note =
    "the file is signed: each signature still verifies for the revision it signed, "
    "and viewers will show that the bookmarks changed after signing";

// `text` as one printable line (base/shown_text.h): control bytes, line
// breaks among them, written as escapes, so that a file's bytes quoted by
// the library cannot act on the terminal.
std::string printable(std::string_view text);

// Appends "Error - REASON" as one line and returns refused.
run_status refuse(const std::string& reason, message_log* messages);

// The same, with the library's own words (which name the object and the
// offset) after the tool's: "Error - REASON; the PDF library says: TEXT".
run_status refuse(const std::string& reason, const std::string& library_text,
                  message_log* messages);

// Appends "WARNING: TEXT" as one line (see printable).
void add_warning(const std::string& text, message_log* messages);
