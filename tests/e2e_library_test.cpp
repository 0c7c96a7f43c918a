// What the PDF library tolerates and says, through the built binary: an
// encrypted file whose trailer has no /ID, and the warnings of the form walk
// that looks for a signature, with the outputs read back by qpdf and MuPDF.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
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

// A file as an old writer encrypted it: RC4 of 40 bits (R 2) with the empty
// user password, PDF 1.2, and `id` in its trailer ("" for no /ID at all).
// Its key is made with an empty first ID, as readers make it for a trailer
// without one.
std::string rc4_40_file(const std::string& id, bool direct) {
    rc4_40_handler handler = rc4_40_with_empty_id("owner");
    auto title = [&](int number, const std::string& text) {
        return "<" + hex_of(rc4_40_encrypted(handler, number, text)) + "> ";
    };
    std::vector<fixture_object> objects = three_bookmarks(title, direct);
    objects.push_back({8, 0,
                       lines({"<< ", "/Filter /Standard ", "/V 1 ", "/R 2 ", "/Length 40 ",
                              "/P -4 ", "/O <" + hex_of(handler.owner_entry) + "> ",
                              "/U <" + hex_of(handler.user_entry) + "> ", ">> "})});
    std::string pdf = build_pdf(objects);
    pdf.replace(0, 8, "%PDF-1.2");
    // After the table: every offset holds.
    pdf.insert(pdf.rfind("/Root"), "/Encrypt 8 0 R \r" + id);
    return pdf;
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
        std::string id;  // in the trailer
        bool direct;
        bool numbered;
        std::string err;  // what standard error holds
    };
    const std::string warning = "invalid /ID in trailer dictionary";
    // clang-format off
    const row rows[] = {
        {"no /ID, lean path", "", false, true, ""},
        {"no /ID, the library's path", "", true, true, warning},
        {"a null /ID, which is none", "/ID null\r", false, true, warning},
        {"an /ID of one string", "/ID [ <> ]\r", false, false,
         "the file's trailer is damaged: the PDF library read it only by guessing at it"},
        {"an /ID that is a number", "/ID 5\r", true, false,
         "the file's trailer is damaged: the PDF library read it only by guessing at it"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string pdf = rc4_40_file(r.id, r.direct);
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", pdf);
        ASSERT_EQ(titles_of(mutool_outline(dir + "/doc.pdf")),
                  (std::vector<std::string>{"Alpha", "Beta", "Beta one"}));
        ASSERT_EQ(titles_of(qpdf_outline(dir + "/doc.pdf")),
                  titles_of(mutool_outline(dir + "/doc.pdf")));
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
        EXPECT_EQ(run.out, "doc.pdf: 3 bookmarks numbered into doc.num.pdf (update appended)\n");
        std::string out = dir + "/doc.num.pdf";
        std::string bytes = read_file(out);
        EXPECT_EQ(bytes.substr(0, pdf.size()), pdf);
        EXPECT_EQ(bytes.find("/ID", pdf.size()), std::string::npos);
        EXPECT_NE(bytes.find("/Encrypt 8 0 R", pdf.size()), std::string::npos);
        EXPECT_EQ(qpdf_check(out, true), qpdf_check(dir + "/doc.pdf", true));
        EXPECT_EQ(titles_of(mutool_outline(out)), numbered);
        EXPECT_EQ(titles_of(qpdf_outline(out)), numbered);
        // Numbered in the dialogue the same way.
        std::string again = make_temp_dir();
        write_file(again + "/doc.pdf", pdf);
        tool_run dialogue = run_tool(again, "doc.pdf\nn\n0\n0\n");
        EXPECT_EQ(dialogue.status, 0) << dialogue.stdout_text;
        EXPECT_EQ(read_file(again + "/doc.num.pdf"), bytes);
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

}  // namespace
