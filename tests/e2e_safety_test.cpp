// Whatever the input, the tool writes a file every reader opens, or writes
// nothing and says why, leaving the input and any existing file as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "numbered_run.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

const std::vector<fixture_bookmark> small_outline = {
    {lit("Alpha"), {{lit("Alpha one"), {}}}},
    {lit("Beta"), {}},
};

// The section's growth for this outline with these settings, read from a run.
long long growth_of(const std::string& pdf, const std::string& answers) {
    numbered_run probe = number_file(pdf, answers);
    std::smatch match;
    std::regex pattern("New bookmark section is (-?[0-9]+) bytes larger");
    if (!std::regex_search(probe.run.stdout_text, match, pattern)) return 0;
    return std::stoll(match[1]);
}

int64_t startxref_value(const std::string& pdf) {
    size_t at = pdf.rfind("startxref\r");
    return std::stoll(pdf.substr(at + 10));
}

// A plain file whose main xref section starts at `target`.
std::string with_xref_at(int64_t target, const fixture_options& base = {}) {
    outline_fixture_options options;
    options.file = base;
    int64_t natural = startxref_value(build_outline_pdf(small_outline, options));
    options.file.filler = target - natural;
    return build_outline_pdf(small_outline, options);
}

TEST(e2e_safety, patched_numbers_keep_their_neighbours) {
    std::string probe = with_xref_at(5000);
    long long growth = growth_of(probe, "n\n0\n0\n");
    ASSERT_GT(growth, 0);
    // Shrinking the section: every title line loses its trailing spaces.
    struct row {
        const char* name;
        std::string pdf;
        std::string answers;
        std::string after_number;  // what follows the patched startxref value
    };
    // clang-format off
    const row rows[] = {
        {"same width", with_xref_at(5000), "n\n0\n0\n", "\r%%EOF"},
        {"one digit fewer is padded with a space",
         [] {
             outline_fixture_options options;
             std::vector<fixture_bookmark> spaced = {{lit("A") + std::string(60, ' '), {}}};
             int64_t natural = startxref_value(build_outline_pdf(spaced, options));
             options.file.filler = 10010 - natural;
             return build_outline_pdf(spaced, options);
         }(),
         "n\n9\n0\n", " \r%%EOF"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(r.pdf, r.answers);
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        std::string out = read_file(result.output_path);
        int64_t xref = static_cast<int64_t>(out.rfind("\rxref\r")) + 1;
        EXPECT_EQ(out.substr(out.rfind("startxref\r")),
                  "startxref\r" + std::to_string(xref) + r.after_number + "\r");
        reader_view(result);
    }
}

// Files the in-place rewrite refuses are numbered by an appended update, in
// the dialogue as on the command line; what the in-place reader said of them
// is not shown.
TEST(e2e_safety, refused_in_place_numbered_by_an_update) {
    struct row {
        const char* name;
        std::string pdf;
        std::string answers;
        std::string message;  // what the in-place rewrite would refuse with
        std::string outline;  // as qpdf reads the output; "" when there is none to number
    };
    std::string base = build_outline_pdf(small_outline);
    long long growth = growth_of(with_xref_at(5000), "n\n0\n0\n");
    std::string no_room = with_xref_at(10000 - growth);
    std::string open_ended = base;
    open_ended.replace(static_cast<size_t>(offset_of(base, "/Last 6 0 R")), 11, "/Last 6 0 R");
    open_ended.replace(static_cast<size_t>(offset_of(base, "/First 4 0 R")), 12, "/First 9 0 R");
    std::string encrypted = base;
    encrypted.replace(static_cast<size_t>(encrypted.rfind("/Root")), 5, "/Encrypt 9 0 R \r/Root");
    std::string xref_stream = base;
    xref_stream.replace(static_cast<size_t>(xref_stream.rfind("/Root")), 5, "/XRefStm 9 /Root");
    std::string item_update = append_update(
        base, {{5, 0, lines({"<< ", "/Title (Changed)", "/Parent 4 0 R ", ">> "})}}, 1, 9);
    std::string root_update =
        append_update(base, {{3, 0, lines({"<< ", "/Count 0 ", ">> "})}}, 1, 9);
    std::string xref_object =
        append_update(base, {{20, 0, lines({"<< ", "/Type /XRef ", "/Length 0 ", ">> "})}}, 1, 21);
    auto at = [](auto offset) { return std::to_string(static_cast<long long>(offset)); };
    // clang-format off
    const row rows[] = {
        {"startxref needs a digit more and has no room", no_room, "n\n0\n0\n",
         "Error - no room to write 10000 over the number " + std::to_string(10000 - growth) +
         " at offset " + at(no_room.rfind("startxref\r") + 10) + "\n", "1 Alpha [1.1 Alpha one]; 2 Beta"},
        {"outline region that never closes", open_ended, "n\n0\n0\n",
         "Error - the outline region from offset " + at(offset_of(open_ended, "3 0 obj")) +
         " does not close: no object at offset " + at(offset_of(open_ended, "\rxref\r") + 1) + "\n", ""},
        {"outline item changed by an update", item_update, "n\n0\n0\n",
         "Error - object 5 of the outline is defined again at offset " +
         at(item_update.rfind("5 0 obj")) + ": a later update changed the outline\n", "1 Alpha [1.1 Changed!]; 2 Beta"},
        {"outline root changed by an update", root_update, "n\n0\n0\n",
         "Error - the outline root 3 0 obj is defined again at offset " +
         at(root_update.rfind("3 0 obj")) + "\n", ""},
        {"encrypted", encrypted, "n\n0\n0\n",
         "Error - the file is encrypted (/Encrypt in the trailer at offset " +
         at(offset_of(encrypted, "/Encrypt ") + 9) + "): its titles cannot be numbered\n", "1 Alpha [1.1 Alpha one]; 2 Beta"},
        {"cross-reference stream in the trailer", xref_stream, "n\n0\n0\n",
         "Error - the file has a cross-reference stream (offset " +
         at(offset_of(xref_stream, "/XRefStm ") + 9) + "), whose offsets this tool cannot rewrite\n", "1 Alpha [1.1 Alpha one]; 2 Beta"},
        {"cross-reference stream object", xref_object, "n\n0\n0\n",
         "Error - the file has a cross-reference stream (offset " +
         at(xref_object.rfind("/Type /XRef")) + "), whose offsets this tool cannot rewrite\n", "1 Alpha [1.1 Alpha one]; 2 Beta"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(r.pdf, r.answers);
        EXPECT_EQ(result.run.stdout_text.find(r.message), std::string::npos);
        if (r.outline.empty()) {
            EXPECT_EQ(result.run.status, 254);
            EXPECT_EQ(last_line(result.run.stdout_text), "No bookmarks found!\n");
            EXPECT_EQ(list_dir(result.dir), std::vector<std::string>{"doc.pdf"});
            continue;
        }
        EXPECT_EQ(expect_appended(result), r.outline);
    }
}

// Values written inside a line are found and patched: a one-line trailer,
// a one-line linearization dictionary, startxref and its number on one line.
TEST(e2e_safety, values_inside_lines_are_patched) {
    fixture_options linearized;
    linearized.linearized = true;
    outline_fixture_options options;
    options.file = linearized;
    std::string pdf = build_outline_pdf(small_outline, options);
    // Line ends become spaces: the same length, so every offset still holds.
    auto flatten = [&](const std::string& from, const std::string& to) {
        size_t start = pdf.find(from);
        size_t end = pdf.find(to, start);
        for (size_t i = start; i < end; ++i)
            if (pdf[i] == '\r') pdf[i] = ' ';
    };
    flatten("/Linearized", ">>");
    flatten("trailer\r<<", ">>");
    flatten("startxref\r0", "%%EOF");
    std::string update = append_update(pdf, {{30, 0, "<< /Producer (x) >> "}}, 1, 31);
    size_t last_trailer = update.rfind("trailer");
    for (size_t i = last_trailer; i < update.size(); ++i)
        if (update[i] == '\r' && update.compare(i + 1, 5, "%%EOF") != 0) update[i] = ' ';
    numbered_run result = number_file(update, "n\n0\n0\n");
    ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
    std::string view = reader_view(result);
    EXPECT_EQ(view, "1 Alpha [1.1 Alpha one]; 2 Beta");
    std::string out = read_file(result.output_path);
    long long delta = static_cast<long long>(out.size() - update.size());
    EXPECT_NE(out.find("/L " + std::to_string(static_cast<long long>(pdf.size()) + delta)),
              std::string::npos);
}

TEST(e2e_safety, file_system_failures) {
    std::string pdf = build_outline_pdf(small_outline);
    bool root = ::geteuid() == 0;
    std::string as_nobody = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    struct row {
        const char* name;
        std::string setup;  // shell commands run in the directory first
        std::string prefix;
        std::string wrapper;
        int status;
        std::string message;
        std::vector<std::string> files_after;
        std::string existing_output;  // the bytes doc.num.pdf must still hold
    };
    // clang-format off
    const row rows[] = {
        {"disk full", "printf old > doc.num.pdf", "ulimit -f 1; trap '' XFSZ;", "", 255,
         "Error writing output file doc.num.pdf\n", {"doc.num.pdf", "doc.pdf"}, "old"},
        {"output is a link to the input", "ln -s doc.pdf doc.num.pdf", "", "", 255,
         "Error opening output file doc.num.pdf\n", {"doc.num.pdf", "doc.pdf"}, ""},
        {"output is a hard link to the input", "ln doc.pdf doc.num.pdf", "", "", 255,
         "Error opening output file doc.num.pdf\n", {"doc.num.pdf", "doc.pdf"}, ""},
        {"unwritable directory", "chmod 0555 .", "", as_nobody, 255,
         "Error opening output file doc.num.pdf\n", {"doc.pdf"}, ""},
        {"existing output not writable", "printf old > doc.num.pdf; chmod 0444 doc.num.pdf; chmod 0777 .",
         "", as_nobody, 255, "Error opening output file doc.num.pdf\n", {"doc.num.pdf", "doc.pdf"},
         "old"},
        {"output name is a directory", "mkdir doc.num.pdf", "", "", 255,
         "Error opening output file doc.num.pdf\n", {"doc.num.pdf", "doc.pdf"}, ""},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", pdf);
        std::string output;
        ASSERT_EQ(run_command("cd " + shell_quoted(dir) +
                                  " && chmod 0755 . && chmod 0644 doc.pdf && " + r.setup,
                              &output),
                  0)
            << output;
        tool_run run = run_tool(dir, "doc.pdf\nn\n0\n0\n", r.prefix, r.wrapper);
        run_command("chmod 0777 " + shell_quoted(dir), &output);
        EXPECT_EQ(run.status, r.status) << run.stdout_text;
        EXPECT_GE(run.stdout_text.size(), r.message.size());
        EXPECT_EQ(run.stdout_text.substr(run.stdout_text.size() - r.message.size()), r.message);
        EXPECT_EQ(list_dir(dir), r.files_after);
        EXPECT_EQ(read_file(dir + "/doc.pdf"), pdf);
        if (!r.existing_output.empty()) {
            EXPECT_EQ(read_file(dir + "/doc.num.pdf"), r.existing_output);
        }
    }
}

// An outline so deep that its numbers, each its parent's and one part more,
// would take more memory than the machine has (100,000 levels: some 10 GB of
// numbers) is refused in one line by the dialogue and the command line, in
// place and by an update, before the numbers are made; nothing is written.
// Its listing is refused likewise.
TEST(e2e_safety, an_outline_too_deep_to_number_is_refused) {
    const int64_t depth = 100000;
    std::vector<fixture_object> objects = {
        {1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 2 0 R ", "/Outlines 3 0 R ", ">> "})},
        {2, 0, lines({"<< ", "/Type /Pages ", "/Kids [ ] ", "/Count 0 ", ">> "})},
        {3, 0, lines({"<< ", "/First 4 0 R ", "/Last 4 0 R ", "/Count 1 ", ">> "})},
    };
    for (int64_t n = 4; n < 4 + depth; ++n) {
        std::vector<std::string> body = {"<< ", "/Title (c)",
                                         "/Parent " + std::to_string(n - 1) + " 0 R "};
        if (n + 1 < 4 + depth) {
            body.push_back("/First " + std::to_string(n + 1) + " 0 R ");
            body.push_back("/Last " + std::to_string(n + 1) + " 0 R ");
        }
        body.push_back(">> ");
        objects.push_back({n, 0, lines(body)});
    }
    std::string dir = make_temp_dir();
    write_file(dir + "/deep.pdf", build_pdf(objects));
    const std::string reason =
        "the section numbers of an outline this deep would take more than 256 MiB";
    tool_run dialogue = run_tool(dir, "deep.pdf\nn\n0\n0\n");
    EXPECT_EQ(dialogue.status, 254);
    EXPECT_EQ(last_line(dialogue.stdout_text), "Error - " + reason + "\n");
    for (std::string path : {"", "--append"}) {
        std::vector<std::string> args = {"deep.pdf"};
        if (!path.empty()) args.insert(args.begin(), path);
        command_run run = run_with_args(dir, args);
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.err, "number-bookmarks: deep.pdf: " + reason + "\n") << path;
    }
    // Its listing, held whole before it is printed, would take as much in indent.
    command_run listing = run_with_args(dir, {"--list", "--depth=1", "deep.pdf"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err,
              "number-bookmarks: deep.pdf: the listing of an outline this deep would take more "
              "than 256 MiB of indent\n");
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"deep.pdf"});
    // Numbered to a depth of two, the same file is read and written whole.
    command_run shallow = run_with_args(dir, {"--depth=2", "deep.pdf"});
    EXPECT_EQ(shallow.status, 0) << shallow.err;
    std::string output;
    EXPECT_EQ(run_command("qpdf --check " + shell_quoted(dir + "/deep.num.pdf"), &output), 0)
        << output;
}

#ifndef NB_SANITIZE
// Memory that cannot be had ends the run with the message and status 1.
TEST(e2e_safety, memory_exhaustion_ends_with_status_1) {
    std::string dir = make_temp_dir();
    std::string output;
    ASSERT_EQ(run_command("truncate -s 300M " + shell_quoted(dir + "/big.pdf"), &output), 0);
    tool_run run = run_tool(dir, "big.pdf\nn\n0\n0\n", "ulimit -v 120000;");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text,
              banner_and_name_prompt() +
                  "Output file name is big.num.pdf\nError allocation input_pdf_buffer\n");
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"big.pdf"});
}

// Memory that runs out in the middle of the in-place stages ends the run
// with the lines they reported so far, each whole, then the message: the
// run's lines are held until the path is known, and the handler tells them.
TEST(e2e_safety, memory_exhaustion_mid_run_tells_the_lines_so_far) {
    std::vector<fixture_bookmark> many(400000, fixture_bookmark{lit("Chapter"), {}});
    std::string dir = make_temp_dir();
    write_file(dir + "/big.pdf", build_outline_pdf(many));
    tool_run whole = run_tool(dir, "big.pdf\nn\n0\n0\n");
    ASSERT_EQ(whole.status, 0) << whole.stdout_text;
    const std::string first = "Parsing input file\n";
    const std::string lines = whole.stdout_text.substr(whole.stdout_text.find(first));
    const std::string message = "Error allocating a pdf_object\n";
    int cut_short = 0;
    // The limits run from too little to load the file to enough for the whole run.
    for (int limit = 60000; limit <= 200000; limit += 5000) {
        std::string output;
        run_command("rm -f " + shell_quoted(dir + "/big.num.pdf"), &output);
        tool_run run =
            run_tool(dir, "big.pdf\nn\n0\n0\n", "ulimit -v " + std::to_string(limit) + ";");
        size_t begin = run.stdout_text.find(first);
        if (run.status == 0 || begin == std::string::npos) continue;
        EXPECT_EQ(run.status, 1) << limit;
        std::string told = run.stdout_text.substr(begin);
        ASSERT_TRUE(told.ends_with(message)) << limit << ": " << told;
        told.resize(told.size() - message.size());
        EXPECT_EQ(lines.substr(0, told.size()), told) << limit;
        EXPECT_TRUE(told.ends_with("\n")) << limit;
        ++cut_short;
    }
    EXPECT_GT(cut_short, 0);
}
#endif

}  // namespace
