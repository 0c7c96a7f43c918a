#include "reading/document_map.h"

#include "reading/byte_class.h"

// A number's place in the image, and the spaces after it that may take more
// digits: all of them before a line end or a delimiter, all but one before
// anything else, which needs its separator.
number_site site_of(std::string_view text, const pdf_token& token) {
    number_site site;
    site.pos = token.start;
    site.width = token.end - token.start;
    site.value = token.value;
    size_t size = text.size();
    size_t after = static_cast<size_t>(token.end);
    while (after < size && text[after] == ' ') ++after;
    site.room = static_cast<int64_t>(after) - token.end;
    bool separated = after == size || is_line_end(text[after]) || text[after] == '\n' ||
                     is_pdf_delimiter(text[after]);
    if (!separated && site.room > 0) --site.room;
    return site;
}
