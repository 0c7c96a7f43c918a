// Titles that the in-place rewrite and the appended update must number
// alike: each fixture numbered by both fronts on both paths, and every
// output read back by MuPDF and by qpdf.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_harness.h"
#include "numbered_run.h"
#include "pdf_builder.h"
#include "update_readers.h"

namespace {

// The titles MuPDF reads from `path`, in tree order; qpdf must read the same
// outline, and find no problem in it that it does not find in `input`.
std::vector<std::string> read_titles(const std::string& input, const std::string& path) {
    std::vector<std::string> outline = mutool_outline(path);
    EXPECT_EQ(qpdf_outline(path), outline) << path;
    std::vector<std::string> old_problems = qpdf_check(input, true);
    for (const std::string& problem : qpdf_check(path, true)) {
        EXPECT_NE(std::find(old_problems.begin(), old_problems.end(), problem), old_problems.end())
            << path << ": " << problem;
    }
    return titles_of(outline);
}

// What numbering a fixture every way gave.
struct outputs {
    std::string in_place;       // the file rewritten in place
    std::string dialogue_text;  // what the dialogue printed for it
    std::string appended;       // the update the command line appended (--append)
};

// Numbers `pdf` with no setting but -f (the dialogue's "n 0 0"): by the
// dialogue and the command line in place, which must write the same bytes;
// by the command line with --append; and by the dialogue once qpdf has put
// the file in object streams, which only the update path reads. Every
// output must read back with `titles`.
outputs number_every_way(const std::string& pdf, const std::vector<std::string>& titles) {
    outputs out;
    numbered_run dialogue = number_file(pdf, "n\n0\n0\n");
    const std::string& dir = dialogue.dir;
    EXPECT_EQ(dialogue.run.status, 0) << dialogue.run.stdout_text;
    out.dialogue_text = dialogue.run.stdout_text;
    EXPECT_NE(out.dialogue_text.find("Updating bookmark image\n"), std::string::npos)
        << "rewritten in place: " << out.dialogue_text;
    out.in_place = read_file(dialogue.output_path);
    EXPECT_EQ(read_titles(dialogue.input_path, dialogue.output_path), titles) << "in place";

    command_run in_place = run_with_args(dir, {"-f", "-o", "cl.pdf", "doc.pdf"});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(read_file(dir + "/cl.pdf"), out.in_place) << "both fronts write the same bytes";

    command_run appended = run_with_args(dir, {"-f", "--append", "-o", "ap.pdf", "doc.pdf"});
    EXPECT_EQ(appended.status, 0) << appended.err;
    EXPECT_EQ(appended.err, "") << "no warning";
    std::string whole = read_file(dir + "/ap.pdf");
    EXPECT_EQ(whole.substr(0, pdf.size()), pdf) << "an update keeps every byte of the input";
    out.appended = whole.substr(std::min(whole.size(), pdf.size()));
    EXPECT_EQ(read_titles(dialogue.input_path, dir + "/ap.pdf"), titles) << "appended";

    std::string streams = converted(pdf, "--object-streams=generate");
    EXPECT_NE(streams, "");
    numbered_run by_update = number_file(streams, "n\n0\n0\n");
    expect_appended(by_update);
    EXPECT_EQ(by_update.run.stdout_text.find("WARNING"), std::string::npos)
        << by_update.run.stdout_text;
    EXPECT_EQ(read_titles(by_update.input_path, by_update.output_path), titles)
        << "the dialogue, appended";
    return out;
}

// A bookmark without /Title gets its number and the separating space, at
// any level and whether or not it has children.
TEST(e2e_both_paths, a_bookmark_without_a_title_gets_its_number) {
    std::vector<fixture_bookmark> tree = {
        {"", {}},
        {lit("Intro"), {{"", {}}, {lit("Aim"), {}}}},
        {"", {{lit("Data"), {}}}},
    };
    std::string pdf = build_outline_pdf(tree);
    ASSERT_EQ(pdf.find("/Title ()"), std::string::npos);
    outputs out = number_every_way(pdf, {"1 ", "2 Intro", "2.1 ", "2.2 Aim", "3 ", "3.1 Data"});
    EXPECT_NE(out.in_place.find("/Title (2.1 )\r"), std::string::npos);
    EXPECT_NE(out.appended.find("/Title(2.1 )"), std::string::npos) << out.appended;

    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);
    command_run run = run_with_args(dir, {"--append", "doc.pdf"});
    EXPECT_EQ(run.out, "doc.pdf: 6 bookmarks numbered into doc.num.pdf (update appended)\n");
}

// UTF-16LE titles (FF FE first), in each form a literal or hex string
// takes: the number goes after the mark as UTF-16LE units. The raw literal
// holds balanced parentheses, an escaped ")" low byte (U+4E29), an escaped
// backslash high byte (U+5C0F) and a raw line feed low byte (U+4E0A).
TEST(e2e_both_paths, utf16le_titles_are_numbered_after_the_mark) {
    const std::string raw_units("A\0(\0b\0)\0\\)\x4E\x0A\x4E\x0F\\\\", 16);
    std::vector<fixture_bookmark> tree = {
        {lit("\xFF\xFE" + raw_units), {{"<FFFE4E00E900>", {}}}},
        {lit("\\377\\376I\\000n\\000t\\000r\\000o\\000"), {}},
    };
    std::string pdf = build_outline_pdf(tree);
    outputs out = number_every_way(
        pdf, {"1 A(b)\xE4\xB8\xA9\xE4\xB8\x8A\xE5\xB0\x8F", "1.1 N\xC3\xA9", "2 Intro"});
    for (const std::string& title : {"/Title (\xFF\xFE"
                                     "1\\000 \\000" +
                                         raw_units + ")\r",
                                     std::string("/Title <FFFE31002E0031002000"
                                                 "4E00E900>\r"),
                                     std::string("/Title (\\377\\3762\\000 \\000I\\000n")})
        EXPECT_NE(out.in_place.find(title), std::string::npos) << "the form is kept: " << title;

    // The dialogue says of each what it says of a UTF-16BE title.
    std::vector<fixture_bookmark> big_endian = {
        {lit(std::string("\xFE\xFF\0A\0(\0b\0)\x4E\\)\x4E\x0A\\\\\x0F", 18)),
         {{"<FEFF004E00E9>", {}}}},
        {lit("\\376\\377\\000I\\000n\\000t\\000r\\000o"), {}},
    };
    numbered_run be = number_file(build_outline_pdf(big_endian), "n\n0\n0\n");
    EXPECT_EQ(out.dialogue_text, be.run.stdout_text);
    EXPECT_NE(out.dialogue_text.find("WARNING: found a Unicode string\nFound closing paren\n"
                                     "Unicode string is :N\xC3\xA9: \n"),
              std::string::npos)
        << out.dialogue_text;
}

// Raw code units keep every byte, in place: a carriage return, a zero, a
// parenthesis or a backslash as a low byte, a parenthesis as a high byte,
// and U+4E29, whose low byte is ")" though no end of the string follows it.
TEST(e2e_both_paths, raw_utf16le_units_survive_byte_for_byte) {
    struct row {
        const char* name;
        std::string units;  // after the mark
    };
    // clang-format off
    const row rows[] = {
        {"carriage return", std::string("\x0D\x4E" "a\0", 4)},
        {"parentheses and backslash", std::string("\x29\x01\x28\x01\x5C\x4E" "a\0", 8)},
        {"a parenthesis as a high byte", std::string("\x41\x29" "a\0", 4)},
        {"U+4E29", std::string("\x29\x4E" "a\0", 4)},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string title = "\xFF\xFE" + r.units;
        numbered_run result =
            number_file(build_outline_pdf({{lit(title), {}}, {lit("Next"), {}}}), "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        std::string out = read_file(result.output_path);
        EXPECT_NE(out.find("/Title (\xFF\xFE"
                           "1\\000 \\000" +
                           r.units + ")\r"),
                  std::string::npos);
        EXPECT_NE(out.find("/Title (2 Next)\r"), std::string::npos) << "the walk stays in step";
    }
}

}  // namespace
