// The whole job on files in the layout the tool reads, judged by an
// independent reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "numbered_run.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

const std::vector<fixture_bookmark> report_outline = {
    {lit("Contents"), {}},
    {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}, false}}},
    {lit("Method"), {{lit("Data"), {{lit("Sources"), {}}}, false}, {lit("Analysis"), {}}}},
    {lit("Results"), {}},
    {lit("Glossary"), {{lit("Terms"), {}}}},
};

// Both sizes are made signed before subtracting, since the difference of two unsigned sizes would
// wrap round if the output were the shorter.
long long delta_of(const numbered_run& r) {
    return static_cast<long long>(read_file(r.output_path).size()) -
           static_cast<long long>(r.input_bytes.size());
}

// Each row pairs a file layout with the answers typed in the dialogue. The first answer says
// whether to close all items, the second how many leading items stay unnumbered, the third after
// how many numbered ones the annexes begin. With "n 0 3", given on one line, items 1 to 3 keep
// numbers, Results becomes A and Glossary B.
TEST(e2e_output, settings_and_layouts) {
    struct row {
        const char* name;
        outline_fixture_options options;
        std::string answers;
        std::string expected;
    };
    outline_fixture_options plain;
    outline_fixture_options linearized;
    linearized.file.linearized = true;
    // This copies `linearized`, so the row tests padding and space-CR entries on top of
    // linearization. The assignments have to stay in this order.
    outline_fixture_options padded = linearized;
    padded.file.padded_xref = true;
    padded.file.space_cr_entries = true;
    outline_fixture_options high = plain;
    high.first_outline_number = 20000;
    outline_fixture_options generation = plain;
    generation.generation = 2;
    outline_fixture_options catalog_after = plain;
    catalog_after.catalog_after_outline = true;
    const std::string all =
        "1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope]; 3 Method [3.1 Data {3.1.1 Sources}; "
        "3.2 Analysis]; 4 Results; 5 Glossary [5.1 Terms]";
    // clang-format off
    const row rows[] = {
        {"plain file, states kept", plain, "n\n0\n0\n", all},
        {"linearized file", linearized, "n\n0\n0\n", all},
        {"padded xref and space-CR entries", padded, "n\n0\n0\n", all},
        {"object numbers above 10000", high, "n\n0\n0\n", all},
        {"generation 2 outline", generation, "n\n0\n0\n", all},
        {"catalog after the outline", catalog_after, "n\n0\n0\n", all},
        {"close all", plain, "y\n0\n0\n",
         "1 Contents; 2 Introduction {2.1 Purpose; 2.2 Scope}; 3 Method {3.1 Data {3.1.1 Sources}; "
         "3.2 Analysis}; 4 Results; 5 Glossary {5.1 Terms}"},
        {"skip the contents", linearized, "n\n1\n0\n",
         "Contents; 1 Introduction [1.1 Purpose; 1.2 Scope]; 2 Method [2.1 Data {2.1.1 Sources}; "
         "2.2 Analysis]; 3 Results; 4 Glossary [4.1 Terms]"},
        {"annexes after 3", plain, "n 0 3\n",
         "1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope]; 3 Method [3.1 Data {3.1.1 Sources}; "
         "3.2 Analysis]; A Results; B Glossary [B.1 Terms]"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(build_outline_pdf(report_outline, r.options), r.answers);
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        // The whole standard output is compared, including the growth in bytes, so an additional
        // line or a wrong size fails the row.
        EXPECT_EQ(result.run.stdout_text, success_text("doc.num.pdf", delta_of(result)));
        EXPECT_EQ(read_file(result.input_path), result.input_bytes);
        std::string view = reader_view(result);
        EXPECT_EQ(view, r.expected);
    }
}

// The titles are numbered in order, so the position in this list is the number in the expected
// text. They cover literal and hexadecimal strings, with and without the UTF-16 mark FE FF, and
// the mark both raw and escaped.
TEST(e2e_output, every_title_form_reads_back_numbered) {
    std::vector<fixture_bookmark> outline = {
        {lit("Plain"), {}},
        {lit("Nested \\(escaped\\) text"), {}},
        {lit("Part one \\\rand two"), {}},
        {lit("Line one\rline two"), {}},
        {lit(std::string("\xFE\xFF\0H\0i", 6)), {}},
        {lit("\\376\\377\\000O\\000k"), {}},
        {"<48656C6C6F>", {}},
        {"<feff00480069>", {}},
        {lit(std::string("\xFE\xFF\x4E\\(\0!", 7)), {}},
        {lit("A (b) c"), {}},
        {lit(""), {}},
    };
    numbered_run result = number_file(build_outline_pdf(outline), "y\n0\n0\n");
    ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
    std::string view = reader_view(result);
    // A backslash before a line end joins the two lines, as in title 3, while a bare carriage
    // return reads as a line feed, as in title 4. In title 9 the bytes 4E and an escaped "(" (28)
    // form the unit 4E28, which is E4 B8 A8 in UTF-8. The empty title 11 gets its number and the
    // space.
    EXPECT_EQ(view,
              "1 Plain; 2 Nested (escaped) text; 3 Part one and two; 4 Line one\nline two; "
              "5 Hi; 6 Ok; 7 Hello; 8 Hi; 9 \xE4\xB8\xA8!; 10 A (b) c; 11 ");
    std::string out = read_file(result.output_path);
    // The number is written in the string's own form: 37 20 is "7 " in single bytes, and below,
    // after feff, 0038 0020 is "8 " in UTF-16. The digits of the title keep their case.
    EXPECT_NE(out.find("/Title <372048656C6C6F>"), std::string::npos)
        << "hex stays hex, upper case";
    EXPECT_NE(out.find("/Title <feff0038002000480069>"), std::string::npos) << "lower case kept";
    // An octal escape takes at most three digits, so \0006 is a zero byte followed by the digit 6.
    // All three digits must be written, or the digit of the number would be read into the escape.
    EXPECT_NE(out.find("(\\376\\377\\0006\\000 \\000O\\000k)"), std::string::npos)
        << "an escaped mark keeps the number escaped the same way";
    EXPECT_NE(out.find(std::string("(\xFE\xFF\\0005\\000 \0H\0i)", 18)), std::string::npos)
        << "after a raw mark the number's zero bytes are escaped";
    EXPECT_EQ(result.run.stdout_text.find("string will be lost"), std::string::npos);
}

TEST(e2e_output, unicode_titles_are_reported_in_utf8) {
    std::vector<fixture_bookmark> outline = {{lit(std::string("\xFE\xFF\0\xE9\0t", 6)), {}}};
    numbered_run result = number_file(build_outline_pdf(outline), "n\n0\n0\n");
    ASSERT_EQ(result.run.status, 0);
    // The title's units are 00E9 and 0074, and the message must hold é as the two bytes C3 A9
    // followed by "t", not the raw UTF-16 bytes.
    EXPECT_NE(result.run.stdout_text.find("WARNING: found a Unicode string\nFound closing paren\n"
                                          "Unicode string is :\xC3\xA9t: \n"),
              std::string::npos)
        << result.run.stdout_text;
}

// Raw UTF-16 code units keep every byte: a carriage return, and parentheses
// or a backslash as low bytes, which do not end the string.
TEST(e2e_output, raw_code_units_survive_byte_for_byte) {
    struct row {
        const char* name;
        // The rows build this with an explicit length because it holds a zero byte, at which a
        // string made from the bare literal would end.
        std::string units;  // after the mark
    };
    // clang-format off
    const row rows[] = {
        {"carriage return", std::string("\x4E\x0D\0a", 4)},
        {"parentheses and backslash", std::string("\x01\x29\x01\x28\x4E\x5C\0a", 8)},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string title = "\xFE\xFF" + r.units;
        numbered_run result =
            number_file(build_outline_pdf({{lit(title), {}}, {lit("Next"), {}}}), "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        std::string out = read_file(result.output_path);
        // The number goes between the mark and the old units, with its zero bytes escaped, and the
        // units follow unescaped. In the first row the unit 4E0D has a carriage return as its low
        // byte; in the second 0129, 0128 and 4E5C end in ")", "(" and a backslash.
        EXPECT_NE(out.find("/Title (\xFE\xFF\\0001\\000 " + r.units + ")\r"), std::string::npos);
        // Had a low byte been taken for the end of the string or line, the scan would go on from
        // the wrong place and this title could be missed or misnumbered.
        EXPECT_NE(out.find("/Title (2 Next)\r"), std::string::npos) << "the walk stays in step";
    }
}

// Keys the writer does not rewrite, an action dictionary among the outline
// objects, and a stream object there: nothing is lost. A key that shared its
// line is written after a space: it does not come to begin a line.
TEST(e2e_output, other_keys_and_objects_are_carried_over) {
    // Objects 4 and 6 are the bookmarks. The action 5 is listed between them and the stream 7
    // after them, so what is rewritten is mixed with what must pass through. One bookmark refers
    // to its action, the other holds it inline.
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 9 0 R ", "/Outlines 3 0 R ", ">> "})},
        {3, 0,
         lines({"<< ", "/Count 2 ", "/Type /Outlines ", "/First 4 0 R ", "/Last 6 0 R ", ">> "})},
        {4, 0,
         lines({"<< ", "/Title (Actions)", "/Parent 3 0 R ", "/Next 6 0 R ", "/A 5 0 R ",
                "/C [ 1 0 0 ] /F 2 ", "/SE 7 0 R ", ">> "})},
        {5, 0, lines({"<< ", "/S /GoTo ", "/D [ 2 0 R /XYZ 304 607 2 ] ", ">> "})},
        {6, 0,
         lines({"<< ", "/Title (Inline)", "/Parent 3 0 R ", "/Prev 4 0 R ",
                "/A << /S /GoTo /D [ 2 0 R /Fit ] >> ", ">> "})},
        {7, 0, lines({"<< ", "/Length 5 ", ">> ", "stream\r\nq\rQ\r\nendstream"})},
        {2, 0,
         lines({"<< ", "/Type /Page ", "/Parent 9 0 R ", "/MediaBox [ 0 0 612 792 ] ", ">> "})},
        {9, 0, lines({"<< ", "/Type /Pages ", "/Kids [ 2 0 R ] ", "/Count 1 ", ">> "})},
    };
    numbered_run result = number_file(build_pdf(objects), "n\n0\n0\n");
    ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
    std::string out = read_file(result.output_path);
    // Keys carried over within the outline's objects lose the space before the carriage return, as
    // in "/A 5 0 R\r", and the line shared by /C and /F is split in two. The action object 5 keeps
    // its spaces as given, and the stream's data keeps its bare carriage return.
    for (const char* kept : {"/Type /Outlines\r", "/A 5 0 R\r", "/C [ 1 0 0 ]\r /F 2\r",
                             "/SE 7 0 R\r", "/A << /S /GoTo /D [ 2 0 R /Fit ] >>\r",
                             "5 0 obj\r<< \r/S /GoTo \r/D [ 2 0 R /XYZ 304 607 2 ] \r>> \rendobj\r",
                             "stream\r\nq\rQ\r\nendstream"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept;
    std::string view = reader_view(result);
    EXPECT_EQ(view, "1 Actions; 2 Inline");
}

// Here the file has two cross-reference sections, and the later one lies after the outline. When
// the outline grows, both the offsets in that section and the objects it lists have to move.
TEST(e2e_output, incremental_update_with_several_subsections) {
    std::string base = build_outline_pdf(report_outline);
    // The update replaces the page and adds an object far away: two subsections.
    std::string pdf =
        append_update(base,
                      {{2, 0,
                        lines({"<< ", "/Type /Page ", "/Parent 10 0 R ",
                               "/MediaBox [ 0 0 595 842 ] ", "/Resources << >> ", ">> "})},
                       {50, 0, lines({"<< ", "/Producer (update) ", ">> "})}},
                      1, 51);
    numbered_run result = number_file(pdf, "n\n0\n0\n");
    ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
    std::string view = reader_view(result);
    EXPECT_EQ(view.substr(0, 36), "1 Contents; 2 Introduction [2.1 Purp");
    std::string out = read_file(result.output_path);
    // The update's entries point at their objects' new places.
    long long delta = delta_of(result);
    // The search text runs on into the /MediaBox, so that it finds the page as the update wrote it
    // and not the base's copy of object 2.
    int64_t old_page =
        offset_of(pdf, "2 0 obj\r<< \r/Type /Page \r/Parent 10 0 R \r/MediaBox [ 0 0 595");
    int64_t new_page =
        offset_of(out, "2 0 obj\r<< \r/Type /Page \r/Parent 10 0 R \r/MediaBox [ 0 0 595");
    // The page comes after everything that grew, so it moves by the file's whole growth.
    EXPECT_EQ(new_page, old_page + delta);
    char entry[32];
    // A table entry is a ten-digit offset, a five-digit generation and "n", so an offset of 4321
    // would read "0000004321 00000 n".
    std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(new_page));
    EXPECT_NE(out.find(entry), std::string::npos);
}

// Files passed through a later tool keep the layout but end the xref keyword
// in a line feed ("xref\n0 1969\r\n"): the subsection header then shares the
// keyword's carriage-return line, and the file is still rewritten in place.
TEST(e2e_output, an_xref_keyword_ended_by_a_line_feed) {
    outline_fixture_options plain;
    outline_fixture_options linearized;
    linearized.file.linearized = true;
    linearized.file.padded_xref = true;
    for (const outline_fixture_options& options : {plain, linearized}) {
        SCOPED_TRACE(options.file.linearized ? "linearized" : "plain");
        std::string pdf = build_outline_pdf(report_outline, options);
        size_t changed = 0;
        for (size_t at = pdf.find("xref\r"); at != std::string::npos;
             at = pdf.find("xref\r", at + 1)) {
            // The search also hits the end of "startxref", which is left alone here. The test for
            // 5 keeps `at - 5` from wrapping below zero.
            if (at >= 5 && pdf.compare(at - 5, 5, "start") == 0) continue;
            // One byte replaces another, so the offsets in the file still hold.
            pdf[at + 4] = '\n';
            ++changed;
        }
        // A linearized file has two tables and a plain one has one. Without this count a change in
        // the builder could leave nothing altered and the test would pass without testing the line
        // feed.
        ASSERT_EQ(changed, options.file.linearized ? 2U : 1U);
        // Such a tool writes the last trailer in line feeds too.
        size_t tail = pdf.rfind("trailer\r");
        std::replace(pdf.begin() + static_cast<std::ptrdiff_t>(tail), pdf.end(), '\r', '\n');
        numbered_run result = number_file(pdf, "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        EXPECT_EQ(result.run.stdout_text, success_text("doc.num.pdf", delta_of(result)));
        EXPECT_EQ(reader_view(result),
                  "1 Contents; 2 Introduction [2.1 Purpose; 2.2 Scope]; 3 Method [3.1 Data "
                  "{3.1.1 Sources}; 3.2 Analysis]; 4 Results; 5 Glossary [5.1 Terms]");
        // MuPDF reads the output as a second opinion. Its listing puts titles in quotes, so the
        // quotes in the search make the whole title match, number included.
        std::string mupdf;
        ASSERT_EQ(run_command("mutool show " + result.output_path + " outline", &mupdf), 0);
        for (const char* title : {"\"1 Contents\"", "\"3.1.1 Sources\"", "\"5.1 Terms\""})
            EXPECT_NE(mupdf.find(title), std::string::npos) << title << "\n" << mupdf;
    }
}

// Every linearized layout the builder writes reads clean in qpdf, its hint
// tables included: the outputs' checks against their inputs then show what
// the tool changed.
TEST(e2e_output, linearized_fixtures_read_clean) {
    struct row {
        const char* name;
        outline_fixture_options options;
    };
    outline_fixture_options linearized;
    linearized.file.linearized = true;
    outline_fixture_options padded = linearized;
    padded.file.padded_xref = true;
    padded.file.space_cr_entries = true;
    padded.file.filler = 300;
    outline_fixture_options catalog_after = linearized;
    catalog_after.catalog_after_outline = true;
    outline_fixture_options stream_after = linearized;
    // The stream's six bytes, matching its /Length, are line ends, a zero byte and parentheses,
    // which would mislead a scan that took them for file structure.
    stream_after.extra_objects = {
        {17, 0, "<< \r/Length 6 \r>> \rstream\r\n" + std::string("\r\0\n()\r", 6) + "\rendstream"}};
    const row rows[] = {{"linearized", linearized},
                        {"padded xref, space-CR entries, filler", padded},
                        {"catalog after the outline", catalog_after},
                        {"a stream after the page tree", stream_after}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir(), output;
        write_file(dir + "/doc.pdf", build_outline_pdf(report_outline, r.options));
        // The general check comes first; the second command then looks at the linearization data
        // alone, and its wording is tested as well as its status.
        EXPECT_EQ(qpdf_problems(dir + "/doc.pdf", false), std::vector<std::string>{});
        ASSERT_EQ(run_command("qpdf --check-linearization " + dir + "/doc.pdf", &output), 0);
        EXPECT_NE(output.find("no linearization errors"), std::string::npos) << output;
    }
}

// The bundled sample is the builder's and reads clean, linearized. Numbered
// in place its outline, in the first page's part, grows while the hint
// tables stay as they were: qpdf finds them stale and nothing else. The
// appended update leaves /L behind the file's end: qpdf reads a plain file,
// clean.
TEST(e2e_output, the_sample_and_its_outputs_as_qpdf_checks_them) {
    std::string dir = make_temp_dir(), output;
    std::string sample = read_file(NB_SOURCE_DIR "/examples/sample.pdf");
    ASSERT_EQ(run_command(NB_BUILD_DIR "/make-fixture sample " + dir + "/made.pdf", &output), 0);
    // The files are compared inside EXPECT_TRUE because EXPECT_EQ would print both whole PDFs on a
    // mismatch.
    EXPECT_TRUE(read_file(dir + "/made.pdf") == sample)
        << "remake it: build/make-fixture sample examples/sample.pdf";
    write_file(dir + "/sample.pdf", sample);
    struct row {
        const char* name;
        std::vector<std::string> args;
        const char* output;
        // qpdf exits with 0 when it finds nothing and with 3 when it has only warnings, which is
        // what the stale hint tables give.
        int qpdf_status;
        const char* layout;
    };
    const row rows[] = {
        {"the sample", {}, "sample.pdf", 0, "File is linearized"},
        {"in place",
         {"-s", "1", "-a", "3", "sample.pdf"},
         "sample.num.pdf",
         3,
         "File is linearized"},
        {"--append",
         {"--append", "-s", "1", "-a", "3", "-o", "app.pdf", "sample.pdf"},
         "app.pdf",
         0,
         "File is not linearized"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row with no arguments does not run the tool: it checks the sample as copied, the
        // baseline for the two outputs.
        if (!r.args.empty()) {
            ASSERT_EQ(run_with_args(dir, r.args).status, 0);
        }
        std::string path = dir + "/" + r.output;
        EXPECT_EQ(run_command("qpdf --check " + path, &output), r.qpdf_status) << output;
        EXPECT_NE(output.find(r.layout), std::string::npos) << output;
        EXPECT_EQ(qpdf_problems(path, true), std::vector<std::string>{});
        // With true the list is empty in every row; with false it also holds what qpdf says of the
        // stale hint tables. The two calls together show that the in-place output has those
        // problems and no others.
        EXPECT_EQ(qpdf_problems(path, false).empty(), r.qpdf_status == 0);
    }
    // `output` still holds what qpdf said of the last row, so this asks the clean verdict of the
    // --append file. That row has to stay last.
    EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos);
}

}  // namespace
