// number-bookmarks-page-text: reads the words of the pages the tool asks for
// with poppler, and folds them and the titles asked with ICU. The tool runs it
// as a child with a time and memory limit, so that neither library is linked
// into the tool and a fault of either on a hostile file ends only this process.
//
// The request comes on standard input (helper_request.h). The reply, on
// standard output, one item a line, strings as their byte lengths on the line
// and their bytes on the next:
//
//   number-bookmarks-page-text 1
//   pages N                                  poppler's page count
//   page P ROTATE CX0 CY0 CX1 CY1 W          each page asked, then its W words:
//   X0 Y0 X1 Y1 SIZE LINE T F                  then T bytes of text, F folded
//   titles C                                 then C folded titles, "N" and N bytes
//   end
//
// or, in place of any item after the first line, "failed REASON" (status 1).
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "page_text/helper_request.h"
#include "page_text/page_lines.h"
#include "page_text/text_fold.h"

namespace {

// More than any outline's titles; the client's own request stays far below.
constexpr size_t max_request = size_t{64} << 20;

void quiet(const std::string& /*message*/, void* /*closure*/) {}

bool read_request(std::string* bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) return false;
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > max_request) return false;
    }
}

// The reply, written as it is made a page at a time.
struct reply_out {
    std::string buffer;
};

void flush(reply_out& out) {
    size_t done = 0;
    while (done < out.buffer.size()) {
        const ssize_t wrote =
            write(STDOUT_FILENO, out.buffer.data() + done, out.buffer.size() - done);
        if (wrote <= 0) _exit(1);  // the tool is gone
        done += static_cast<size_t>(wrote);
    }
    out.buffer.clear();
}

void put_number(reply_out& out, double value) {
    // Hundredths of a point are finer than any heading needs.
    const double rounded = std::isfinite(value) ? std::round(value * 100) / 100 : 0;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, rounded);
    out.buffer.append(text, result.ptr);
}

void put_integer(reply_out& out, int64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.buffer.append(text, result.ptr);
}

int failed(reply_out& out, const std::string& reason) {
    out.buffer += "failed " + reason + "\n";
    flush(out);
    return 1;
}

int rotation_of(const poppler::page& page) {
    switch (page.orientation()) {
        case poppler::page::landscape: return 90;
        case poppler::page::upside_down: return 180;
        case poppler::page::seascape: return 270;
        default: return 0;
    }
}

// By ICU: poppler's own to_utf8 opens an iconv converter for every word.
std::string utf8_of(const poppler::ustring& text) {
    std::string out;
    icu::UnicodeString(reinterpret_cast<const char16_t*>(text.data()),
                       static_cast<int32_t>(text.size()))
        .toUTF8String(out);
    return out;
}

std::u16string utf16_of(const poppler::ustring& text) {
    return std::u16string(text.begin(), text.end());
}

void put_page(reply_out& out, const poppler::document& document, int32_t index) {
    std::vector<text_word> words;
    std::vector<int> rotations;
    page_geometry geometry;
    const std::unique_ptr<poppler::page> page(document.create_page(index));
    if (page) {
        const poppler::rectf crop = page->page_rect(poppler::crop_box);
        geometry = {crop.left(), crop.top(), crop.right(), crop.bottom(), rotation_of(*page)};
        std::vector<std::u16string> texts;
        std::vector<bool> space_after;
        for (const poppler::text_box& box :
             page->text_list(poppler::page::text_list_include_font)) {
            const poppler::ustring text = box.text();
            if (text.empty()) continue;
            const poppler::rectf b = box.bbox();
            text_word word{utf8_of(text), "", b.left(), b.top(), b.right(), b.bottom(), 0, 0};
            word.font_size = box.has_font_info() ? box.get_font_size() : b.height();
            words.push_back(std::move(word));
            rotations.push_back(box.rotation());
            texts.push_back(utf16_of(text));
            space_after.push_back(box.has_space_after());
        }
        number_lines(words, rotations);
        join_run_on_words(words, texts, space_after, rotations);
        for (size_t i = 0; i < words.size(); ++i) words[i].folded = fold_text(texts[i]);
    }
    out.buffer += "page ";
    put_integer(out, index);
    for (const double v : {double(geometry.rotate), geometry.crop_x0, geometry.crop_y0,
                           geometry.crop_x1, geometry.crop_y1}) {
        out.buffer += ' ';
        put_number(out, v);
    }
    out.buffer += ' ';
    put_integer(out, static_cast<int64_t>(words.size()));
    out.buffer += '\n';
    for (const text_word& w : words) {
        for (const double v : {w.x0, w.y0, w.x1, w.y1, w.font_size}) {
            put_number(out, v);
            out.buffer += ' ';
        }
        put_integer(out, w.line);
        out.buffer += ' ';
        put_integer(out, static_cast<int64_t>(w.text.size()));
        out.buffer += ' ';
        put_integer(out, static_cast<int64_t>(w.folded.size()));
        out.buffer += '\n';
        out.buffer += w.text;
        out.buffer += w.folded;
        out.buffer += '\n';
    }
    flush(out);
}

int answer(reply_out& out) {
    std::string bytes;
    helper_request request;
    std::string error;
    if (!read_request(&bytes)) return failed(out, "request unreadable or too large");
    if (!parse_request(bytes, &request, &error)) return failed(out, "request: " + error);
    bytes = std::string();
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(
        request.path, request.password.text, request.password.text));
    if (!document) return failed(out, "the file could not be read");
    if (document->is_locked()) {
        return failed(out, request.password.given ? "wrong password" : "password needed");
    }
    const int count = document->pages();
    out.buffer += "pages ";
    put_integer(out, count);
    out.buffer += '\n';
    for (const int32_t index : request.pages) {
        if (index >= count) return failed(out, "page beyond the document's pages");
        put_page(out, *document, index);
    }
    out.buffer += "titles ";
    put_integer(out, static_cast<int64_t>(request.titles.size()));
    out.buffer += '\n';
    for (const std::string& title : request.titles) {
        const std::string folded = fold_utf8(title);
        put_integer(out, static_cast<int64_t>(folded.size()));
        out.buffer += '\n' + folded + '\n';
    }
    out.buffer += "end\n";
    flush(out);
    return 0;
}

}  // namespace

int main() {
    poppler::set_debug_error_function(quiet, nullptr);
    reply_out out;
    out.buffer = std::string(page_text_magic) + "\n";
    try {
        return answer(out);
    } catch (const std::bad_alloc&) {
        return failed(out, "out of memory");
    } catch (...) {
        return failed(out, "poppler failed");
    }
}
