// What the PDF library tolerates and says, through the built binary: an
// encrypted file whose trailer has no /ID, the warnings of the form walk
// that looks for a signature, and object numbers past those every reader
// takes, with the outputs read back by qpdf and MuPDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "update_encrypted.h"
#include "update_readers.h"

namespace {

const std::vector<std::string> numbered = {"1 Alpha", "2 Beta", "2.1 Beta one"};

// The objects of a document of three bookmarks (Alpha, Beta, Beta one) and
// one page; `title` gives an item's /Title value from its object number and
// text. `direct`: the catalog holds the outline root itself (the lean reader
// leaves such a file to the library). The page tree is object 6.
std::vector<fixture_object> three_bookmarks(
    const std::function<std::string(int, const std::string&)>& title, bool direct,
    const std::string& catalog_more = "") {
    std::string root = "<< /Type /Outlines /First 4 0 R /Last 5 0 R /Count 3 >> ";
    return {
        {1, 0,
         lines({"<< ", "/Type /Catalog ", "/Pages 6 0 R ",
                "/Outlines " + (direct ? root : "3 0 R "), catalog_more + ">> "})},
        {2, 0,
         lines({"<< ", "/Type /Page ", "/Parent 6 0 R ", "/MediaBox [ 0 0 612 792 ] ", ">> "})},
        {3, 0, lines({root})},
        {4, 0,
         lines({"<< ", "/Title " + title(4, "Alpha"), "/Parent 3 0 R ", "/Next 5 0 R ",
                "/Dest [ 2 0 R /Fit ] ", ">> "})},
        {5, 0,
         lines({"<< ", "/Title " + title(5, "Beta"), "/Parent 3 0 R ", "/Prev 4 0 R ",
                "/First 7 0 R ", "/Last 7 0 R ", "/Count 1 ", "/Dest [ 2 0 R /Fit ] ", ">> "})},
        {6, 0, lines({"<< ", "/Type /Pages ", "/Kids [ 2 0 R ] ", "/Count 1 ", ">> "})},
        {7, 0,
         lines({"<< ", "/Title " + title(7, "Beta one"), "/Parent 5 0 R ", "/Dest [ 2 0 R /Fit ] ",
                ">> "})},
    };
}

// A file as a writer encrypted it with `handler` and the empty user
// password, as old a version as the handler allows, and `id` in its
// trailer ("" for no /ID at all). Its key is made with an empty first ID,
// as readers make it for a trailer without one.
std::string encrypted_file(const handler_without_id& handler, const std::string& id, bool direct) {
    auto title = [&](int number, const std::string& text) {
        return "<" + hex_of(encrypted_string(handler, number, text)) + "> ";
    };
    std::vector<fixture_object> objects = three_bookmarks(title, direct);
    std::string filters =
        handler.aes ? "/CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF "
                    : "";
    objects.push_back({8, 0,
                       lines({"<< ", "/Filter /Standard ", "/V " + std::to_string(handler.v) + " ",
                              "/R " + std::to_string(handler.r) + " ",
                              "/Length " + std::to_string(8 * handler.key_bytes) + " ", "/P -4 ",
                              "/O <" + hex_of(handler.owner_entry) + "> ",
                              "/U <" + hex_of(handler.user_entry) + "> ", filters + ">> "})});
    std::string pdf = build_pdf(objects);
    pdf.replace(0, 8, handler.aes ? "%PDF-1.6" : "%PDF-1.2");
    // After the table: every offset holds.
    pdf.insert(pdf.rfind("/Root"), "/Encrypt 8 0 R \r" + id);
    return pdf;
}

// `pdf` with its trailer's /ID entry blanked out, byte for byte.
std::string without_id(std::string pdf) {
    size_t at = pdf.rfind("/ID [");
    size_t end = at == std::string::npos ? at : pdf.find(']', at);
    if (end == std::string::npos) return "";
    return pdf.replace(at, end + 1 - at, end + 1 - at, ' ');
}

// The titles of `pdf` numbered by the tool with no option, as qpdf reads them.
std::vector<std::string> numbered_titles(const std::string& pdf) {
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);
    command_run run = run_with_args(dir, {"doc.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    return titles_of(qpdf_outline(dir + "/doc.num.pdf"));
}

// Each line of `err` in the tool's form for doc.pdf, as a warning.
void expect_warning_lines(const std::string& err) {
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        EXPECT_EQ(line.rfind("number-bookmarks: doc.pdf: warning: ", 0), 0u) << line;
}

// A trailer without /ID is no damage: the key is made with an empty first
// ID, the update's trailer holds no /ID either, and both readers read the
// numbered titles with the empty password, on the lean path and the
// library's. A /ID that is there but no array of two strings is refused.
TEST(e2e_library, an_encrypted_trailer_without_an_id) {
    struct row {
        const char* name;
        std::string pdf;
        bool numbered;
        std::string err;  // what standard error holds: exactly where empty, else among it
    };
    handler_without_id r2 = handler_with_empty_id(1, 2, 5, false, "owner");
    handler_without_id r3 = handler_with_empty_id(2, 3, 16, false, "owner");
    handler_without_id r4 = handler_with_empty_id(4, 4, 16, true, "owner");
    std::string sample = read_file(NB_SOURCE_DIR "/examples/sample.pdf");
    // AES-256 makes its key without the ID: qpdf's file loses its /ID by a byte edit.
    std::string aes256 = without_id(converted(sample, "--encrypt '' owner 256 --"));
    ASSERT_NE(aes256, "");
    const std::string warning = "invalid /ID in trailer dictionary";
    const std::string damaged =
        "the file's trailer is damaged: the PDF library read it only by guessing at it";
    // clang-format off
    const row rows[] = {
        {"RC4 40 (R 2), no /ID, lean path", encrypted_file(r2, "", false), true, ""},
        {"RC4 40 (R 2), no /ID, the library's path", encrypted_file(r2, "", true), true, warning},
        {"RC4 128 (R 3), no /ID", encrypted_file(r3, "", false), true, ""},
        {"AES-128 (R 4), no /ID", encrypted_file(r4, "", false), true, ""},
        {"AES-128 (R 4), no /ID, the library's path", encrypted_file(r4, "", true), true, warning},
        {"AES-256 (R 6), no /ID", aes256, true, ""},
        {"a null /ID, which is none", encrypted_file(r2, "/ID null\r", false), true, warning},
        {"an /ID of one string", encrypted_file(r2, "/ID [ <> ]\r", false), false, damaged},
        {"an /ID that is a number", encrypted_file(r2, "/ID 5\r", true), false, damaged},
    };
    // clang-format on
    std::vector<std::string> sample_numbered = numbered_titles(sample);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string& pdf = r.pdf;
        bool builder = pdf.find("/Encrypt 8 0 R") != std::string::npos;
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", pdf);
        std::vector<std::string> titles = titles_of(mutool_outline(dir + "/doc.pdf"));
        if (builder) {
            ASSERT_EQ(titles, (std::vector<std::string>{"Alpha", "Beta", "Beta one"}));
        }
        ASSERT_EQ(titles_of(qpdf_outline(dir + "/doc.pdf")), titles);
        command_run run = run_with_args(dir, {"doc.pdf"});
        if (r.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
        }
        if (!r.numbered) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(list_dir(dir), std::vector<std::string>{"doc.pdf"});
            continue;
        }
        expect_warning_lines(run.err);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string done = " numbered into doc.num.pdf (update appended)\n";
        EXPECT_EQ(run.out.rfind("doc.pdf: ", 0), 0u);
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), done.size())), done);
        std::string out = dir + "/doc.num.pdf";
        std::string bytes = read_file(out);
        EXPECT_EQ(bytes.substr(0, pdf.size()), pdf);
        EXPECT_EQ(bytes.find("/ID", pdf.size()), std::string::npos);
        EXPECT_NE(bytes.find("/Encrypt ", pdf.size()), std::string::npos);
        EXPECT_EQ(qpdf_check(out, true), qpdf_check(dir + "/doc.pdf", true));
        const std::vector<std::string>& expected = builder ? numbered : sample_numbered;
        EXPECT_EQ(titles_of(mutool_outline(out)), expected);
        EXPECT_EQ(titles_of(qpdf_outline(out)), expected);
        // Numbered in the dialogue the same way.
        std::string again = make_temp_dir();
        write_file(again + "/doc.pdf", pdf);
        tool_run dialogue = run_tool(again, "doc.pdf\nn\n0\n0\n");
        EXPECT_EQ(dialogue.status, 0) << dialogue.stdout_text;
        // AES draws a fresh vector for each string: the same bytes but for those.
        EXPECT_EQ(read_file(again + "/doc.num.pdf").size(), bytes.size());
        EXPECT_EQ(titles_of(qpdf_outline(again + "/doc.num.pdf")), expected);
    }
}

// The form walk of the signature check warns of fields given directly, and
// of a null, which belongs to no object and so reached standard error in the
// library's own words: each is a warning line of the tool, in either front.
TEST(e2e_library, the_form_walks_warnings_are_the_tools_lines) {
    auto title = [](int, const std::string& text) { return lit(text) + " "; };
    std::string pdf = build_pdf(
        three_bookmarks(title, true, "/AcroForm << /Fields [ << /T (a) /FT /Tx >> null ] >> "));
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);
    command_run run = run_with_args(dir, {"doc.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    expect_warning_lines(run.err);
    const std::string direct =
        "encountered a direct object as a field or annotation while traversing /AcroForm";
    EXPECT_NE(run.err.find("warning: doc.pdf: " + direct), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warning: doc.pdf, object 1 0 at offset "), std::string::npos)
        << run.err;
    std::string out = dir + "/doc.num.pdf";
    EXPECT_EQ(qpdf_check(out, true), qpdf_check(dir + "/doc.pdf", true));
    EXPECT_EQ(titles_of(mutool_outline(out)), numbered);
    EXPECT_EQ(titles_of(qpdf_outline(out)), numbered);

    // The dialogue's standard error goes with its output: nothing but its own lines.
    std::string again = make_temp_dir();
    write_file(again + "/doc.pdf", pdf);
    tool_run dialogue = run_tool(again, "doc.pdf\nn\n0\n0\n");
    EXPECT_EQ(dialogue.status, 0) << dialogue.stdout_text;
    std::istringstream in(dialogue.stdout_text);
    std::string line;
    int warnings = 0;
    while (std::getline(in, line)) {
        if (line.find("encountered") == std::string::npos) continue;
        EXPECT_EQ(line.rfind("WARNING: doc.pdf", 0), 0u) << line;
        ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(read_file(again + "/doc.num.pdf"), read_file(out));
}

// A one-page file whose bookmark is object `item`, its only section a
// cross-reference stream (the object after it), so that the update is one too.
std::string stream_file_with_item(int64_t item) {
    std::vector<std::pair<int64_t, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>"},
        {2, "<< /Type /Pages /Kids [ 4 0 R ] /Count 1 >>"},
        {3, "<< /Type /Outlines /First " + std::to_string(item) + " 0 R /Last " +
                std::to_string(item) + " 0 R /Count 1 >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>"},
        {item, "<< /Title (Intro) /Parent 3 0 R /Dest [ 4 0 R /Fit ] >>"},
    };
    std::string pdf = "%PDF-1.7\n";
    // Rows of widths 1 3 2: object 0 free, then each object and the stream.
    std::string rows("\0\0\0\0\xff\xff", 6);
    auto row = [&rows](size_t offset) {
        rows += '\x01';
        for (int shift = 16; shift >= 0; shift -= 8) rows += static_cast<char>(offset >> shift);
        rows += std::string(2, '\0');
    };
    for (const auto& [number, body] : objects) {
        row(pdf.size());
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    size_t section = pdf.size();
    row(section);
    pdf += std::to_string(item + 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(item + 2) +
           " /Root 1 0 R /W [ 1 3 2 ] /Index [ 0 5 " + std::to_string(item) + " 2 ] /Length " +
           std::to_string(rows.size()) + " >>\nstream\n" + rows +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(section) + "\n%%EOF\n";
    return pdf;
}

// The library reads object numbers past those every reader takes (MuPDF
// refuses them, and the fast reader leaves them to the library): the update
// lists the bookmark under its own number, and the check of the new section
// takes what the writer kept.
TEST(e2e_library, an_object_number_past_what_readers_take) {
    std::string pdf = stream_file_with_item(9000000);
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);
    ASSERT_EQ(titles_of(qpdf_outline(dir + "/doc.pdf")), std::vector<std::string>{"Intro"});
    command_run run = run_with_args(dir, {"-v", "doc.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "number-bookmarks: doc.pdf: library update: the fast reader declined: an /Index "
              "past the objects readers take\n");
    EXPECT_EQ(run.out, "doc.pdf: 1 bookmark numbered into doc.num.pdf (update appended)\n");
    std::string out = dir + "/doc.num.pdf";
    std::string bytes = read_file(out);
    EXPECT_EQ(bytes.substr(0, pdf.size()), pdf);
    EXPECT_NE(bytes.find("/Type /XRef", pdf.size()), std::string::npos);
    EXPECT_EQ(qpdf_check(out, false), qpdf_check(dir + "/doc.pdf", false));
    EXPECT_EQ(titles_of(qpdf_outline(out)), std::vector<std::string>{"1 Intro"});
    EXPECT_EQ(mutool_outline(out), mutool_outline(dir + "/doc.pdf"));
}

}  // namespace
