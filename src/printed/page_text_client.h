// Runs the page-text helper program (number-bookmarks-page-text, beside the
// running tool) as a child with a time and memory limit, and reads back the
// words of the pages asked. Poppler runs only in that child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_password.h"
#include "printed/page_text.h"

struct page_text_request {
    std::string input_path;                   // the input; the helper reads it read-only
    file_password password;                   // to the helper on its stdin, never argv; as
                                              // both owner and user password
    std::vector<int32_t> pages;               // 0-based, ascending, each once
    std::vector<std::string> titles;          // UTF-8: folded by the helper the way words are
    double seconds = 60;                      // wall limit for the child
    int64_t memory_bytes = int64_t{2} << 30;  // RLIMIT_AS of the child
};

struct page_text_reply {
    bool ok = false;
    std::string reason;             // when !ok: "page-text helper missing", "... timed out", ...
    int32_t page_count = 0;         // poppler's
    std::vector<page_words> pages;  // in the order asked
    std::vector<std::string> folded_titles;  // in the order asked
};

// Never throws; a helper that is missing, fails, times out or answers out of
// bounds gives !ok with the reason. A page asked beyond poppler's page count
// fails the whole reply (page_count says why). Builds without sanitizers set
// memory_bytes as the child's RLIMIT_AS (0: none); the sanitizers' shadow
// memory takes more address space than any such limit.
page_text_reply read_page_text(const page_text_request& request);
