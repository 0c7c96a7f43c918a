// -v through the built binary: which path numbered each file, and why the
// lean reader declined the ones the library numbered; --list gives the
// reason too, and -v with -q is a usage error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

const std::vector<fixture_bookmark> chapters = {
    {lit("Intro"), {}},
    {lit("Methods"), {{lit("Setup"), {}}}},
};

const std::string numbered = "1 Intro; 2 Methods [2.1 Setup]";

std::string sh(const std::string& command) {
    std::string output;
    EXPECT_EQ(run_command(command, &output), 0) << command << "\n" << output;
    return output;
}

// The file in today's layout: its objects in object streams, its section a
// cross-reference stream.
void write_streamed(const std::string& dir) {
    write_file(dir + "/plain.pdf", build_outline_pdf(chapters));
    sh("qpdf --object-streams=generate " + shell_quoted(dir + "/plain.pdf") + " " +
       shell_quoted(dir + "/streamed.pdf"));
}

// streamed.pdf with its cross-reference stream written again as hex
// (/ASCIIHexDecode), at the same offset: a filter every reader takes, but
// the lean reader declines.
std::string hex_section(const std::string& dir) {
    std::string pdf = read_file(dir + "/streamed.pdf");
    size_t keyword = pdf.rfind("startxref");
    size_t offset = std::stoul(pdf.substr(keyword + 9));
    std::string object = pdf.substr(offset);
    std::string number = object.substr(0, object.find(' '));
    std::string rows = sh("qpdf --show-object=" + number + " --filtered-stream-data " +
                          shell_quoted(dir + "/streamed.pdf"));
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (char c : rows) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[c & 15];
    }
    hex += '>';
    size_t open = object.find("<<");
    std::string dict = object.substr(open, object.find("stream\n") - open);
    dict =
        std::regex_replace(dict, std::regex("/Filter /FlateDecode |/DecodeParms << [^>]*>> "), "");
    dict = std::regex_replace(dict, std::regex("/Length [0-9]+"),
                              "/Length " + std::to_string(hex.size()) + " /Filter /ASCIIHexDecode");
    return pdf.substr(0, offset) + object.substr(0, open) + dict + "stream\n" + hex +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
}

std::string line(const std::string& name, const std::string& text) {
    return "number-bookmarks: " + name + ": " + text + "\n";
}

std::string declined(const std::string& name, const std::string& why) {
    return line(name, "library update: the fast reader declined: " + why);
}

TEST(e2e_verbose, each_path_says_its_name_and_a_numbered_file_reads_back) {
    std::string dir = make_temp_dir();
    write_streamed(dir);
    write_file(dir + "/hex.pdf", hex_section(dir));
    // Object streams and cross-reference stream with no filter, as qpdf's
    // debugging form writes them: the fast reader takes them as they stand.
    sh("qpdf --qdf --object-streams=generate " + shell_quoted(dir + "/plain.pdf") + " " +
       shell_quoted(dir + "/unfiltered.pdf"));
    struct case_row {
        std::string file, line;
    };
    const case_row rows[] = {
        {"plain.pdf", line("plain.pdf", "in place")},
        {"streamed.pdf", line("streamed.pdf", "lean update")},
        {"hex.pdf", declined("hex.pdf", "a filter other than Flate")},
        {"unfiltered.pdf", line("unfiltered.pdf", "lean update")},
    };
    for (const case_row& row : rows) {
        std::string out = dir + "/out-" + row.file;
        command_run run = run_with_args(dir, {"-v", "-o", out, row.file});
        EXPECT_EQ(run.status, 0) << row.file << run.err;
        EXPECT_EQ(run.err, row.line);
        // Standard output as without -v.
        command_run plain = run_with_args(dir, {"-o", out + ".2", row.file});
        EXPECT_EQ(run.out, std::regex_replace(plain.out, std::regex("\\.2"), ""));
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(summary_of_file(out), numbered) << row.file;
        EXPECT_TRUE(qpdf_problems(out, true).empty()) << row.file;
    }
    // The file the lean reader declines reads as it did for every reader.
    EXPECT_TRUE(qpdf_problems(dir + "/hex.pdf", true).empty());
}

// Which files the signature question keeps from the in-place path: a
// signature dictionary's /ByteRange does; names that only decode to /Sig and
// /ByteRange, and /Sig in stream data, which the readers of the dictionaries
// never take for a signature, do not.
TEST(e2e_verbose, only_a_signature_keeps_a_file_from_the_in_place_path) {
    std::string dir = make_temp_dir();
    struct case_row {
        std::string file, extra, line;
    };
    const case_row rows[] = {
        {"signed.pdf", "<< /Type /Sig /ByteRange [ 0 10 20 30 ] /Contents <00> >>",
         line("signed.pdf", "lean update")},
        {"escaped.pdf", "<< /Type /S#69g /Byte#52ange [ 0 10 20 30 ] /Contents <00> >>",
         line("escaped.pdf", "in place")},
        {"in-data.pdf", "<< /Length 27 >>\rstream\r\n/Type /Sig /ByteRange [ 1 ]\rendstream",
         line("in-data.pdf", "in place")},
        {"none.pdf", "<< /Type /Annot /Subtype /Text /Contents (Sig ByteRange) >>",
         line("none.pdf", "in place")},
    };
    for (const case_row& row : rows) {
        outline_fixture_options options;
        options.extra_objects = {{20, 0, row.extra}};
        write_file(dir + "/" + row.file, build_outline_pdf(chapters, options));
        std::string out = dir + "/out-" + row.file;
        command_run run = run_with_args(dir, {"-v", "-o", out, row.file});
        EXPECT_EQ(run.status, 0) << row.file << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), row.line) << run.err;
        EXPECT_EQ(summary_of_file(out), numbered) << row.file;
        EXPECT_TRUE(qpdf_problems(out, true).empty()) << row.file;
    }
}

TEST(e2e_verbose, declines_for_encryption_and_damage_say_why_before_the_outcome) {
    std::string dir = make_temp_dir();
    write_streamed(dir);
    std::string streamed = shell_quoted(dir + "/streamed.pdf");
    sh("qpdf --encrypt user owner 256 -- " + streamed + " " + shell_quoted(dir + "/locked.pdf"));
    sh("qpdf --encrypt '' owner 256 --modify=none -- " + streamed + " " +
       shell_quoted(dir + "/fixed.pdf"));
    std::string pdf = read_file(dir + "/streamed.pdf");
    size_t keyword = pdf.rfind("startxref");
    write_file(dir + "/damaged.pdf", pdf.substr(0, keyword) + "startxref\n" +
                                         std::to_string(std::stoul(pdf.substr(keyword + 9)) + 3) +
                                         "\n%%EOF\n");
    struct case_row {
        std::vector<std::string> args;
        int status;
        std::string first;
    };
    const case_row rows[] = {
        {{"locked.pdf"}, 1, declined("locked.pdf", "the encryption needs a password")},
        {{"--password=wrong", "locked.pdf"},
         1,
         declined("locked.pdf", "the password given does not open the encryption")},
        {{"--password=user", "locked.pdf"}, 0, line("locked.pdf", "lean update")},
        {{"fixed.pdf"},
         1,
         declined("fixed.pdf", "the permissions forbid changes without the owner password")},
        {{"--password=owner", "fixed.pdf"}, 0, line("fixed.pdf", "lean update")},
        {{"damaged.pdf"},
         1,
         declined("damaged.pdf", "an offset that names no cross-reference section")},
    };
    for (const case_row& row : rows) {
        command_run run = run_with_args(dir, joined({"-v", "-l"}, row.args));
        EXPECT_EQ(run.status, row.status) << row.args.back() << run.err;
        // The line first, then what the run says without -v; --list alone
        // gives the line where the lean reader declined.
        command_run plain = run_with_args(dir, joined({"-l"}, row.args));
        bool lean = row.first.find("lean update") != std::string::npos;
        EXPECT_EQ(plain.err.rfind(row.first, 0) == 0, !lean) << plain.err;
        std::string rest = lean ? plain.err : plain.err.substr(row.first.size());
        EXPECT_EQ(run.err, row.first + rest);
        EXPECT_EQ(run.out, plain.out);
        // No reason quotes the password.
        EXPECT_EQ(run.err.find("wrong"), std::string::npos);
    }
}

TEST(e2e_verbose, list_names_the_decline_and_quiet_refuses_verbose) {
    std::string dir = make_temp_dir();
    write_streamed(dir);
    write_file(dir + "/hex.pdf", hex_section(dir));
    command_run hex = run_with_args(dir, {"--list", "hex.pdf"});
    command_run lean = run_with_args(dir, {"--list", "streamed.pdf"});
    EXPECT_EQ(hex.status, 0);
    EXPECT_EQ(hex.err, declined("hex.pdf", "a filter other than Flate"));
    EXPECT_EQ(hex.out, lean.out);
    EXPECT_EQ(lean.err, "");
    EXPECT_EQ(run_with_args(dir, {"--list", "plain.pdf"}).err, "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-v", "-q", "hex.pdf"},
                                                 {"-qv", "hex.pdf"},
                                                 {"--quiet", "--verbose", "hex.pdf"}}) {
        command_run run = run_with_args(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "number-bookmarks: --verbose and --quiet cannot be given together\n"
                  "Try 'number-bookmarks --help' for more information.\n");
    }
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"hex.pdf", "plain.pdf", "streamed.pdf"}));
}

// `name` with its last startxref one byte early, on the line end before the
// section it names.
std::string startxref_one_early(const std::string& pdf) {
    size_t keyword = pdf.rfind("startxref");
    size_t offset = std::stoul(pdf.substr(keyword + 9));
    EXPECT_TRUE(pdf[offset - 1] == '\n' || pdf[offset - 1] == '\r');
    return pdf.substr(0, keyword) + "startxref\n" + std::to_string(offset - 1) + "\n%%EOF\n";
}

// qpdf and MuPDF skip white space where an offset points before a
// cross-reference stream's object without a word, so the fast reader takes
// it; before a table qpdf calls it damage, and the library numbers it.
TEST(e2e_verbose, white_space_before_a_stream_section_is_the_fast_readers) {
    std::string dir = make_temp_dir();
    write_streamed(dir);
    write_file(dir + "/early-stream.pdf", startxref_one_early(read_file(dir + "/streamed.pdf")));
    write_file(dir + "/early-table.pdf", startxref_one_early(read_file(dir + "/plain.pdf")));
    command_run stream = run_with_args(dir, {"-v", "-o", "out-stream.pdf", "early-stream.pdf"});
    EXPECT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.err, line("early-stream.pdf", "lean update"));
    command_run table =
        run_with_args(dir, {"-v", "--append", "-o", "out-table.pdf", "early-table.pdf"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err.substr(0, table.err.find('\n') + 1),
              declined("early-table.pdf", "a section's offset that is not its first byte"));
    for (const char* out : {"out-stream.pdf", "out-table.pdf"}) {
        EXPECT_EQ(summary_of_file(dir + "/" + out), numbered) << out;
        std::string mutool = sh("mutool show " + shell_quoted(dir + "/" + out) + " outline");
        for (const char* title : {"1 Intro", "2 Methods", "2.1 Setup"})
            EXPECT_NE(mutool.find(title), std::string::npos) << out << "\n" << mutool;
    }
    EXPECT_TRUE(qpdf_problems(dir + "/out-stream.pdf", true).empty());
}

}  // namespace
