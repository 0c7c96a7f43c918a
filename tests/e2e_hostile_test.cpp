// Hostile files and names through the built tool: what it prints never
// drives the terminal, and what cannot be done in bounded memory, or from a
// file cut short under it, ends with a line that says so.
#include <gtest/gtest.h>

#include "e2e_harness.h"
#include "pdf_builder.h"

namespace {

// True when `text` holds a byte below space other than the line feed, DEL,
// or the UTF-8 of a C1 control or of a bidirectional override.
bool drives_terminal(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return text.find("\xE2\x80\xAE") != std::string::npos;
}

// Titles that hold what a terminal acts on, in each encoding a title has.
const std::vector<fixture_bookmark> control_titles = {
    {lit("Bell\x07"
         "Back\x08"),
     {}},
    {"<FEFF001B005B00330031006D0041>", {}},  // ESC [31m A: red from here on
    {"<FEFF202E0042>", {}},                  // right-to-left override, B
    {"<FEFF009B0043>", {}},                  // the one-byte CSI, C
    {"<EFBBBF1B5D303B7807>", {}},            // UTF-8: OSC 0;x BEL sets the window title
    {lit(std::string("N\0E", 3)), {}},
};

const std::string control_listing =
    "  1 Bell\\x07Back\\x08\n"
    "  2 \\x1B[31mA\n"
    "  3 \\u{202E}B\n"
    "  4 \\u{009B}C\n"
    "  5 \\x1B]0;x\\x07\n"
    "  6 N\\x00E\n";

TEST(e2e_hostile, titles_and_names_never_drive_the_terminal) {
    std::string dir = make_temp_dir();
    outline_fixture_options options;
    options.file.filler = 200;  // startxref takes four digits before and after
    std::string pdf = build_outline_pdf(control_titles, options);
    write_file(dir + "/doc.pdf", pdf);
    const std::string name = "a\x1B[2Jb\nc.pdf";
    write_file(dir + "/" + name, pdf);
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out;  // "" where only its safety is checked
        std::string err;
    };
    // clang-format off
    const row rows[] = {
        {{"--list", "doc.pdf"}, 0, control_listing, ""},
        {{"--list", "--append", "doc.pdf"}, 0, control_listing, ""},
        {{"--list", "-v", name}, 0, control_listing,
         "number-bookmarks: a\\x1B[2Jb\\x0Ac.pdf: in place\n"},
        {{name}, 0,
         "a\\x1B[2Jb\\x0Ac.pdf: 6 bookmarks numbered into a\\x1B[2Jb\\x0Ac.num.pdf (rewritten in "
         "place, 25 bytes larger)\n",
         ""},
        {{"x\x1B]0;y\x07.pdf"}, 1, "",
         "number-bookmarks: x\\x1B]0;y\\x07.pdf: No such file or directory\n"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0] + " " + r.args.back());
        command_run run = run_with_args(dir, r.args);
        EXPECT_EQ(run.status, r.status) << run.err;
        EXPECT_EQ(run.out, r.out);
        EXPECT_EQ(run.err, r.err);
    }
    // The numbered output keeps each title's bytes: only what is shown is escaped.
    EXPECT_NE(read_file(dir + "/a\x1B[2Jb\nc.num.pdf")
                  .find("(1 Bell\x07"
                        "Back\x08)"),
              std::string::npos);
    // The dialogue's Unicode title line shows the title so too; its other lines stand.
    tool_run dialogue = run_tool(dir, "doc.pdf\nn\n0\n0\n");
    EXPECT_EQ(dialogue.status, 0);
    EXPECT_NE(dialogue.stdout_text.find("Unicode string is :\\x1B[31mA: \n"), std::string::npos)
        << dialogue.stdout_text;
    EXPECT_FALSE(drives_terminal(dialogue.stdout_text)) << dialogue.stdout_text;
}

// A chain of `depth` bookmarks each the child of the one before, in the
// layout of today's writers (line feeds, one object a line).
std::string chain_pdf(int depth) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Outlines 2 0 R >>",
                                       "<< /Type /Outlines /First 3 0 R /Count 1 >>"};
    for (int i = 0; i < depth; ++i) {
        std::string item = "<< /Title (c) /Parent " + std::to_string(i + 2) + " 0 R";
        if (i + 1 < depth) item += " /First " + std::to_string(i + 4) + " 0 R /Count 1";
        bodies.push_back(item + " >>");
    }
    std::string pdf = "%PDF-1.4\n";
    std::string table = "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
    for (size_t i = 0; i < bodies.size(); ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pdf.size());
        table += entry;
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    std::string xref = std::to_string(pdf.size());
    return pdf + table + "trailer\n<< /Size " + std::to_string(bodies.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + xref + "\n%%EOF\n";
}

// Each number is as long as its bookmark is deep: a hundred thousand levels
// would take 10 GB of numbers, and the listing's indents as much.
TEST(e2e_hostile, outlines_nested_too_deep_are_refused) {
    std::string dir = make_temp_dir();
    write_file(dir + "/deep.pdf", chain_pdf(100000));
    const std::string numbers =
        "number-bookmarks: deep.pdf: the numbers would take more than 128 MiB: the outline is "
        "nested too deep to number\n";
    const std::string listing =
        "number-bookmarks: deep.pdf: the outline is nested too deep to list\n";
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {{"deep.pdf"}, numbers},
        {{"--append", "deep.pdf"}, numbers},
        {{"--list", "deep.pdf"}, numbers},
        {{"--list", "--depth=1", "deep.pdf"}, listing},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0]);
        command_run run = run_with_args(dir, r.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"deep.pdf"});
    }
    // The dialogue refuses it in its own words.
    tool_run dialogue = run_tool(dir, "deep.pdf\nn\n0\n0\n");
    EXPECT_EQ(dialogue.status, 254);
    EXPECT_EQ(last_line(dialogue.stdout_text),
              "Error - the numbers would take more than 128 MiB: the outline is nested too deep "
              "to number\n");
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"deep.pdf"});
    // Left unnumbered, or numbered two levels deep, the same chain is written whole.
    command_run skipped = run_with_args(dir, {"-s", "100000", "-o", "out.pdf", "deep.pdf"});
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    command_run shallow = run_with_args(dir, {"--depth=2", "deep.pdf"});
    EXPECT_EQ(shallow.status, 0) << shallow.err;
    std::string input_check, output_check;
    EXPECT_EQ(run_command("qpdf --check " + shell_quoted(dir + "/deep.num.pdf"), &output_check),
              run_command("qpdf --check " + shell_quoted(dir + "/deep.pdf"), &input_check))
        << output_check;
}

// The dialogue maps the file before it asks its questions; cut short while
// they wait, the file's pages past its new end are gone when it is read.
TEST(e2e_hostile, a_file_cut_short_while_read) {
    std::vector<fixture_bookmark> many(300, fixture_bookmark{lit("Chapter"), {}});
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", build_outline_pdf(many));
    std::string output;
    int status = run_command("cd " + shell_quoted(dir) +
                                 " && { printf 'doc.pdf\\n'; sleep 1; truncate -s 10 doc.pdf; "
                                 "printf 'n\\n0\\n0\\n'; } | " +
                                 shell_quoted(NB_BINARY) + " 2>&1",
                             &output);
    EXPECT_EQ(status, 255) << output;
    EXPECT_TRUE(
        output.ends_with("Error reading entire PDF file: it was cut short while being read\n"))
        << output;
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"doc.pdf"});
}

}  // namespace
