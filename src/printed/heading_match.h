// Finding a bookmark's title on its page, the number printed before it, and
// the numbers of the whole outline as the pages print them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printed/page_text.h"
#include "printed/printed_number.h"

enum class printed_why : uint8_t {
    numbered,
    no_destination,
    not_on_page,
    no_number,
    did_not_fit,
    printed_twice,
    text_unavailable,
    other_script_digits,
};

struct bookmark_target {  // one bookmark, the outline in tree order (pre-order)
    int32_t parent = -1;  // index in the same vector; -1 for top level
    int32_t page = -1;    // 0-based; -1: no destination (or URI, remote file)
    bool has_top = false;
    double top = 0;            // already in the words' space (to_text_space_top)
    std::string folded_title;  // as the helper folded it
    // The title without the number it begins with: its first words are the
    // title's own, never a printed number ("A Theory" after "3.2").
    bool number_stripped = false;
};

struct printed_match {
    printed_why why = printed_why::no_number;
    printed_number number;  // when why == numbered
};

// The pages are those read, each once, in any order.
std::vector<printed_match> match_printed(const std::vector<bookmark_target>& targets,
                                         const std::vector<page_words>& pages);

// A page's words arranged once for finding any number of titles on it: the
// folded words joined into one text (a space between words, none after a
// hyphen ending a line, and once more with no spaces at all for the scripts
// written without them), and the places where a heading may begin, indexed
// by their first word.
struct heading_start {
    size_t word = 0;    // the title's first word
    size_t number = 0;  // words [line's first, number) are a number before it
};
struct page_index {
    const page_words* page = nullptr;
    std::vector<size_t> line_of_word;
    std::vector<size_t> line_begin;             // each line's first word; one more at the end
    std::vector<double> line_left, line_right;  // each line's extent across
    // The lines of one to three words (a number in a block of its own) by the
    // baseline of their first word, for the numbers beside a title.
    std::vector<std::pair<double, size_t>> short_lines;
    std::string text, tight;                // the folded words with and without spaces
    std::vector<size_t> text_at, tight_at;  // each word's offset; npos when it folds to nothing
    std::vector<size_t> text_words;         // the words that fold to something, in order
    std::vector<heading_start> starts;
    double body_font = 0;  // the median font size of the page's words
    std::unordered_map<std::string, std::vector<size_t>> by_token;   // first folded token
    std::unordered_map<char32_t, std::vector<size_t>> by_character;  // first character, tight
};
page_index index_page(const page_words& page);

enum class heading_status : uint8_t { not_found, found, printed_twice };
struct heading_find {
    heading_status status = heading_status::not_found;
    number_reading number;  // when found: status none where no number is printed
};
heading_find find_heading(const page_index& index, const bookmark_target& target);
