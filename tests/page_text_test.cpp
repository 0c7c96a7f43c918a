// The page-text client against the real helper on documents Ghostscript makes,
// and against helpers that fail, hang, crash, answer out of bounds or are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "gs_fixture.h"
#include "printed/page_text_client.h"

namespace {

// Page 0: a numbered heading over body text with a hyphen, dashes (en \261, em
// \320) and the fi ligature (\256) of the standard encoding; page 1: two
// columns; pages 2-5: a heading turned so that it reads upright under /Rotate
// 0, 90, 180, 270, on a crop box off the origin; page 6: a word whose ligature
// poppler leaves as U+FB01 (a Type 3 font naming its glyph uniFB01).
const char* const program = R"(
/LigFont 8 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /uniFB01 put Encoding 66 /x put
  /BuildGlyph { 1000 0 0 0 800 800 setcachedevice pop 0 0 moveto 800 0 lineto 800 800 lineto
                closepath fill } def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
end definefont pop
18 /Helvetica-Bold F (3.2 Method) 72 700 T
10 /Times-Roman F (A well-known De\256nition \261 and \320 more) 72 680 T
(Second line) 72 668 T
[ /Title (Method) /Page 1 /View [/XYZ 72 720 null] /OUT pdfmark
showpage
10 /Times-Roman F
(Left column first line of text) 72 700 T
(Left column second line here) 72 688 T
(Left column third line to end) 72 676 T
(Right column first line of text) 320 700 T
(Right column second line here) 320 688 T
(Right column third line to end) 320 676 T
showpage
[ /CropBox [50 60 500 700] /PAGE pdfmark
18 /Helvetica-Bold F (Heading) 100 600 0 TR showpage
[ /Rotate 90 /CropBox [50 60 500 700] /PAGE pdfmark
18 /Helvetica-Bold F (Heading) 100 150 90 TR showpage
[ /Rotate 180 /CropBox [50 60 500 700] /PAGE pdfmark
18 /Helvetica-Bold F (Heading) 400 150 180 TR showpage
[ /Rotate 270 /CropBox [50 60 500 700] /PAGE pdfmark
18 /Helvetica-Bold F (Heading) 400 600 270 TR showpage
12 /LigFont F (BAB) 72 700 T showpage
)";

// The tests share one directory holding doc.pdf and its encrypted copy, made once for the suite
// because each needs an outside program. Tests may add files of their own there but must leave
// these two as they are.
class page_text : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(make_temp_dir());
        std::string error;
        ASSERT_TRUE(make_ps_pdf(*dir, "doc.pdf", program, &error)) << error;
        // The copy has "user" as its user password and "owner" as its owner password, with a
        // 256-bit key; the password test depends on both words.
        ASSERT_EQ(run_command(
                      "qpdf --encrypt user owner 256 -- " + *dir + "/doc.pdf " + *dir + "/enc.pdf",
                      &error),
                  0)
            << error;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Pages are counted from 0, and an empty list asks for no page's words, which the title test
    // uses. Tests change the returned request for a password, a memory limit or another path.
    static page_text_request request_for(std::vector<int32_t> pages) {
        page_text_request request;
        request.input_path = *dir + "/doc.pdf";
        request.pages = std::move(pages);
        return request;
    }
    // Set before the first test and deleted after the last, so it may be dereferenced only inside
    // the suite's tests.
    static std::string* dir;
};
std::string* page_text::dir = nullptr;

// Gives the words of one line in the page's order, and an empty vector when no word has that line
// number.
std::vector<std::string> texts_of(const page_words& page, int32_t line) {
    std::vector<std::string> texts;
    for (const text_word& w : page.words) {
        if (w.line == line) {
            texts.push_back(w.text);
        }
    }
    return texts;
}

TEST_F(page_text, words_lines_font_sizes_and_folding) {
    const page_text_reply reply = read_page_text(request_for({0}));
    ASSERT_TRUE(reply.ok) << reply.reason;
    // The count is the whole document's, although only page 0 was asked for.
    EXPECT_EQ(reply.page_count, 7);
    ASSERT_EQ(reply.pages.size(), 1U);
    const page_words& page = reply.pages[0];
    EXPECT_EQ(page.page, 0);
    EXPECT_EQ(texts_of(page, 0), (std::vector<std::string>{"3.2", "Method"}));
    EXPECT_EQ(texts_of(page, 2), (std::vector<std::string>{"Second", "line"}));
    ASSERT_EQ(page.words.back().line, 2);
    std::vector<std::string> folded;
    for (const text_word& w : page.words) {
        EXPECT_DOUBLE_EQ(w.font_size, w.line == 0 ? 18 : 10) << w.text;
        EXPECT_LT(w.x0, w.x1);
        EXPECT_LT(w.y0, w.y1);
        if (w.line == 1) {
            folded.push_back(w.folded);
        }
    }
    // The ligature split (poppler splits the standard fonts' own), the hyphen
    // and the dashes gone: a dash alone folds to nothing.
    EXPECT_EQ(folded,
              (std::vector<std::string>{"a", "wellknown", "definition", "", "and", "", "more"}));
    // The heading's words above the body's, in poppler's space: y down from the top.
    EXPECT_NEAR(page.words[1].y1, 842 - 700, 5);
}

// The Type 3 font maps A to the glyph uniFB01 and B to x, so the drawn string BAB reads as x,
// ligature, x. The text keeps the ligature as the three UTF-8 bytes of U+FB01, while the folded
// form spells it out as "fi", giving "xfix".
TEST_F(page_text, ligature_split_by_nfkc) {
    const page_text_reply reply = read_page_text(request_for({6}));
    ASSERT_TRUE(reply.ok) << reply.reason;
    ASSERT_EQ(reply.pages[0].words.size(), 1U);
    EXPECT_EQ(reply.pages[0].words[0].text, "x\xef\xac\x81x");
    EXPECT_EQ(reply.pages[0].words[0].folded, "xfix");
}

// The columns start at x 72 and 320 with their baselines level, so a reading straight across the
// page would mix them.
TEST_F(page_text, two_columns_read_one_after_the_other) {
    const page_text_reply reply = read_page_text(request_for({1}));
    ASSERT_TRUE(reply.ok) << reply.reason;
    const page_words& page = reply.pages[0];
    std::vector<std::string> line_starts;
    for (size_t i = 0; i < page.words.size(); ++i) {
        if (i == 0 || page.words[i].line != page.words[i - 1].line) {
            // The first and third words tell the six lines apart, such as "Left first" and "Right
            // second". The index i + 2 stays inside the page as long as the lines come out as
            // drawn, since the shortest has five words.
            line_starts.push_back(page.words[i].text + " " + page.words[i + 2].text);
        }
        // No line joins the columns.
        const text_word& first =
            *std::find_if(page.words.begin(), page.words.end(),
                          [&](const text_word& w) { return w.line == page.words[i].line; });
        // 300 lies between the columns, so a word must fall on the same side as the first word of
        // its line. The search for that first word cannot come up empty, because the word itself
        // matches.
        EXPECT_EQ(first.x0 < 300, page.words[i].x0 < 300) << page.words[i].text;
    }
    EXPECT_EQ(line_starts,
              (std::vector<std::string>{"Left first", "Left second", "Left third", "Right first",
                                        "Right second", "Right third"}));
}

// The heading's baseline origin, and a destination 20 points above it as the
// page is shown, map to the heading's box through to_text_space_top.
TEST_F(page_text, rotated_pages_and_crop_box_off_the_origin) {
    // Up turns with the page. Under /Rotate 90 the heading at (100, 150) is drawn upwards in user
    // space, so a point 20 above it as shown is (80, 150); under 180 the point above (400, 150) is
    // (400, 130).
    struct row {
        int32_t page, rotate;
        double x, y;              // the heading's baseline origin, user space
        double above_x, above_y;  // "up" on the shown page, in user space
    };
    // clang-format off
    const row rows[] = {
        {2, 0,   100, 600,  0,  1},
        {3, 90,  100, 150, -1,  0},
        {4, 180, 400, 150,  0, -1},
        {5, 270, 400, 600,  1,  0},
    };
    // clang-format on
    const page_text_reply reply = read_page_text(request_for({2, 3, 4, 5}));
    ASSERT_TRUE(reply.ok) << reply.reason;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        SCOPED_TRACE(r.rotate);
        // The pages come back in the order asked, so reply i belongs to row i; the page number is
        // checked as well.
        const page_words& page = reply.pages[i];
        EXPECT_EQ(page.page, r.page);
        EXPECT_EQ(page.geometry.rotate, r.rotate);
        EXPECT_DOUBLE_EQ(page.geometry.crop_x0, 50);
        EXPECT_DOUBLE_EQ(page.geometry.crop_y0, 60);
        EXPECT_DOUBLE_EQ(page.geometry.crop_x1, 500);
        EXPECT_DOUBLE_EQ(page.geometry.crop_y1, 700);
        ASSERT_EQ(page.words.size(), 1U);
        const text_word& heading = page.words[0];
        EXPECT_EQ(heading.text, "Heading");
        EXPECT_DOUBLE_EQ(heading.font_size, 18);
        // The baseline lies between the top and bottom of the word's box, as the box reaches below
        // it for descenders. On the shown page it is 100 points below the crop box's top edge
        // under /Rotate 0 (700 - 600) and 50 under /Rotate 90 (100 - 50), so both the crop origin
        // and the rotation matter.
        const double baseline = to_text_space_top(page.geometry, r.x, r.y);
        EXPECT_GT(baseline, heading.y0);
        EXPECT_LT(baseline, heading.y1);
        // Twenty points is more than the 18-point font's height above the baseline, so the point
        // clears the box. It stays less than 20 above the box's top because the baseline is itself
        // below that top.
        const double top =
            to_text_space_top(page.geometry, r.x + 20 * r.above_x, r.y + 20 * r.above_y);
        EXPECT_LT(top, heading.y0);
        EXPECT_GT(top, heading.y0 - 20);
    }
}

// Titles and words must fold alike or a title could not be matched with its heading. The rows
// cover case, compatibility forms, quotes, dashes and hyphens dropped, runs of white space made
// one space and trimmed at the ends, and an invalid byte replaced by U+FFFD.
TEST_F(page_text, titles_folded_as_the_words_are) {
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Method", "method"},
        {"  Well\xe2\x80\x93Known \xef\xac\x81le  ", "wellknown file"},         // en dash, ligature, ends
        {"\xe2\x80\x9cQuoted\xe2\x80\x9d \t Title\xe2\x80\x99s", "'quoted' title's"},  // curly quotes, tab
        {"Stra\xc3\x9f" "e \xc3\x89" "COLE", "strasse \xc3\xa9" "cole"},          // sharp s, capital E acute
        {"Co\xc2\xad-oper\xe2\x80\x90" "ate", "cooperate"},                       // soft hyphen, U+2010
        {"\xef\xbc\xa1\xef\xbc\x91", "a1"},                                       // full-width A1
        {"", ""},
        {"bad \xff utf-8", "bad \xef\xbf\xbd utf8"},
    };
    // clang-format on
    page_text_request request = request_for({});
    for (const auto& row : rows) {
        request.titles.push_back(row.first);
    }
    const page_text_reply reply = read_page_text(request);
    ASSERT_TRUE(reply.ok) << reply.reason;
    // An empty title still gets its entry, so the folded titles pair with the requested ones by
    // index.
    ASSERT_EQ(reply.folded_titles.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(reply.folded_titles[i], rows[i].second) << rows[i].first;
    }
}

// Either password opens the copy. A wrong password and none at all fail with different reasons, so
// a caller can tell whether to ask for one or to ask again.
TEST_F(page_text, encrypted_copy_opened_with_the_password) {
    struct row {
        bool given;
        std::string password;
        std::string reason;  // empty: read
    };
    // clang-format off
    const row rows[] = {
        {true,  "user",  ""},
        {true,  "owner", ""},
        {true,  "wrong", "page-text helper failed: wrong password"},
        {false, "",      "page-text helper failed: password needed"},
    };
    // clang-format on
    for (const row& r : rows) {
        page_text_request request = request_for({0});
        request.input_path = *dir + "/enc.pdf";
        // The flag, not an empty string, says that no password was given.
        request.password = {r.given, r.password};
        const page_text_reply reply = read_page_text(request);
        EXPECT_EQ(reply.ok, r.reason.empty()) << r.password;
        EXPECT_EQ(reply.reason, r.reason);
        if (reply.ok) {
            EXPECT_EQ(texts_of(reply.pages[0], 0)[1], "Method");
        }
    }
}

// With seven pages counted from 0, page 6 exists and page 7 does not. One bad page fails the whole
// request, and the words of page 6 are not returned either.
TEST_F(page_text, unreadable_input_or_page_beyond_the_document) {
    page_text_request request = request_for({6, 7});
    page_text_reply reply = read_page_text(request);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.reason, "page-text helper failed: page beyond the document's pages");
    EXPECT_EQ(reply.page_count, 7);  // so that the caller can say the readers disagree
    EXPECT_TRUE(reply.pages.empty());

    request.input_path = *dir + "/none.pdf";
    reply = read_page_text(request);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.reason, "page-text helper failed: the file could not be read");
    // Nothing was opened, so the count is 0 and not the 7 of the reply before.
    EXPECT_EQ(reply.page_count, 0);
}

// A helper beyond its memory limit fails; the tool goes on.
TEST_F(page_text, helper_over_its_memory_limit_fails) {
#if defined(NB_SANITIZE)
    GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than a limit allows";
#endif
    page_text_request request = request_for({0});
    // 16 << 20 is 16777216 bytes, or 16 MiB, too little for the helper to do its work.
    request.memory_bytes = int64_t{16} << 20;
    const page_text_reply reply = read_page_text(request);
    EXPECT_FALSE(reply.ok);
    // Only the start of the reason is fixed, as running out of memory can end the helper in more
    // than one way. Searching backwards from position 0 can match only at the start of the string.
    EXPECT_EQ(reply.reason.rfind("page-text helper failed: ", 0), 0U) << reply.reason;
}

// The helper checks what it is asked as untrusted input.
TEST_F(page_text, helper_refuses_a_malformed_request) {
    const std::string path = *dir + "/doc.pdf";
    // A valid beginning, so that the rows built on it fail at the field they spoil and not at the
    // path. The path is preceded by its length in bytes. The page lists show that numbers must
    // rise strictly, since "3 1" and "1 1" are both refused, and must be neither negative nor too
    // large.
    const std::string head =
        "number-bookmarks-page-text 1\npath " + std::to_string(path.size()) + "\n" + path + "\n";
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"",                                                  "request: not a page-text request"},
        {"number-bookmarks-page-text 2\n",                    "request: not a page-text request"},
        {"number-bookmarks-page-text 1\npath 99\nx\n",       "request: bad path"},
        {head + "pages 2\n3 1\ntitles 0\nend\n",              "request: bad pages"},
        {head + "pages 2\n1 1\ntitles 0\nend\n",              "request: bad pages"},
        {head + "pages 1\n-1\ntitles 0\nend\n",               "request: bad pages"},
        {head + "pages 1\n99999999999\ntitles 0\nend\n",      "request: bad pages"},
        {head + "pages 0\n\ntitles 1\n5\nab\nend\n",          "request: bad titles"},
        {head + "pages 0\n\ntitles 0\nend\nmore",             "request: bad end"},
        {head + "password 3\nab\npages 0\n\ntitles 0\nend\n", "request: bad password"},
    };
    // clang-format on
    for (const auto& [request, reason] : rows) {
        write_file(*dir + "/request", request);
        std::string out;
        // The helper is run directly, with the request on its standard input, because these
        // malformed requests have to reach it exactly as written.
        const int status = run_command(
            std::string(NB_BUILD_DIR) + "/number-bookmarks-page-text < " + *dir + "/request", &out);
        EXPECT_EQ(status, 1) << request;
        // A refusal is still a well-formed reply: the version line, then "failed" and the reason.
        // The client takes its own reason from such a line.
        EXPECT_EQ(out, "number-bookmarks-page-text 1\nfailed " + reason + "\n") << request;
    }
}

// The driver copied into a scratch directory beside `helper` (a shell script;
// none when empty), asked for page 0 of the document with `seconds`.
std::string driver_beside(const std::string& doc, const std::string& helper,
                          const std::string& seconds = "10") {
    // A new directory for each call keeps a helper written for an earlier row from being found in
    // the row that needs it missing.
    const std::string scratch = make_temp_dir();
    std::string out;
    run_command("cp " + std::string(NB_BUILD_DIR) + "/page-text-driver " + scratch, &out);
    if (!helper.empty()) {
        // The script takes the real helper's name, since that is the name the client looks for
        // beside the running program.
        write_file(scratch + "/number-bookmarks-page-text", "#!/bin/sh\n" + helper + "\n");
        // Without the execute bits the script could not be started, and the row would test that
        // instead of what the script does.
        chmod((scratch + "/number-bookmarks-page-text").c_str(), 0755);
    }
    // The driver exits with 0 whether or not the page could be read, so its printed line is the
    // result and the status is not looked at.
    run_command(scratch + "/page-text-driver ask " + seconds + " " + doc + " 0", &out);
    return out;
}

// A reason the helper gives itself is preferred to its exit status: "failed it broke" with status
// 1 is reported as "it broke", while a bare exit 3 can only be reported by number. The last script
// first drains the request and then writes without end, so the client has to stop at a size limit
// rather than wait for the output to finish.
TEST_F(page_text, helper_missing_failing_or_answering_out_of_bounds) {
    const std::string doc = *dir + "/doc.pdf";
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"",                                   "page-text helper missing"},
        {"exit 3",                             "page-text helper failed: exit status 3"},
        {"kill -SEGV $$",                      "page-text helper failed: killed by signal 11"},
        {"echo 'number-bookmarks-page-text 1'; echo 'failed it broke'; exit 1",
                                               "page-text helper failed: it broke"},
        {"printf 'number-bookmarks-page-text 1\\npages 1\\npage 0 0 0 0 9 9 1\\n1 2 3 4 5 0 99 0\\nab\\n'",
                                               "page-text helper failed: a reply out of bounds"},
        {"printf 'number-bookmarks-page-text 1\\npages 1\\ntitles 0\\nend\\n'",
                                               "page-text helper failed: a reply out of bounds"},
        {"cat > /dev/null; yes",               "page-text helper failed: a reply too large"},
    };
    // clang-format on
    for (const auto& [helper, reason] : rows) {
        EXPECT_EQ(driver_beside(doc, helper), reason + "\n") << helper;
    }
    // Beside the real helper, the copy reads the page.
    EXPECT_EQ(
        driver_beside(doc, "exec " + std::string(NB_BUILD_DIR) + "/number-bookmarks-page-text"),
        "ok 7\n");
}

// The shell writes its process id and then becomes sleep through exec, which keeps that id. The
// file therefore names the very process the client has to kill.
TEST_F(page_text, helper_that_hangs_is_killed_at_the_time_limit) {
    const std::string pid_file = *dir + "/hung.pid";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver_beside(*dir + "/doc.pdf", "echo $$ > " + pid_file + "; exec sleep 30", "0.5"),
              "page-text helper timed out\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The helper's limit is half a second and the sleep is 30, so 5 leaves room for copying the
    // driver on a slow machine and still shows that the sleep was cut short.
    EXPECT_LT(seconds, 5);
    const pid_t pid = std::stoi(read_file(pid_file));
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for would still count as existing, so this also fails when the reaping is left
    // out.
    EXPECT_NE(kill(pid, 0), 0);  // killed and reaped
}

}  // namespace
