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

// `pdf` rewritten by qpdf with `args`; empty when qpdf fails.
std::string converted(const std::string& pdf, const std::string& args) {
    std::string dir = make_temp_dir(), output;
    write_file(dir + "/in.pdf", pdf);
    int status = run_command("qpdf " + args + " " + dir + "/in.pdf " + dir + "/out.pdf", &output);
    return status == 0 || status == 3 ? read_file(dir + "/out.pdf") : std::string();
}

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
    EXPECT_NE(out.appended.find("/Title (2.1 )"), std::string::npos) << out.appended;

    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", pdf);
    command_run run = run_with_args(dir, {"--append", "doc.pdf"});
    EXPECT_EQ(run.out, "doc.pdf: 6 bookmarks numbered into doc.num.pdf (update appended)\n");
}

}  // namespace
