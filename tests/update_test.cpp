// The update path on files in every layout: each output must be the input's
// bytes followed by an update that both independent readers (MuPDF and
// qpdf) read back numbered, with nothing but titles and counts changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "e2e_harness.h"
#include "front/in_place_job.h"
#include "library/general_job.h"
#include "numbered_run.h"
#include "output/copied_output.h"
#include "output/output_file.h"
#include "pdf_builder.h"
#include "update/signature_check.h"
#include "update/update_job.h"
#include "update_oracle.h"
#include "update_readers.h"

namespace {
struct update_case {
    std::string name;
    std::string pdf;
    std::vector<std::string> titles;  // expected, in tree order, UTF-8
    bool close_all = false;
    int32_t skip = 0;
    int32_t last = 9999;
    bool damaged = false;  // the reader repairs the input: its problems are its own
};
}  // namespace

static std::vector<fixture_bookmark> sample_tree() {
    return {
        {lit("Contents"), {}},
        {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}}}},
        {lit("Method"),
         {{lit("Data"), {{lit("Sources"), {}}, {lit("Cleaning"), {}}}}, {lit("Analysis"), {}}}},
        {lit("Results"), {}},
        {lit("Glossary"), {{lit("Terms"), {}}}},
    };
}

// The sample numbered with one bookmark skipped and annexes after 3.
static const std::vector<std::string> sample_titles = {
    "Contents",      "1 Introduction", "1.1 Purpose",  "1.2 Scope", "2 Method",   "2.1 Data",
    "2.1.1 Sources", "2.1.2 Cleaning", "2.2 Analysis", "3 Results", "A Glossary", "A.1 Terms"};

static std::string sample_pdf() { return build_outline_pdf(sample_tree()); }

// The device and inode of `path`; zeros when it cannot be read.
static void identity_of(const std::string& path, uint64_t* device, uint64_t* inode) {
    struct stat info {};
    bool found = ::stat(path.c_str(), &info) == 0;
    *device = found ? static_cast<uint64_t>(info.st_dev) : 0;
    *inode = found ? static_cast<uint64_t>(info.st_ino) : 0;
}

// The output as the update path writes it: the input copied by the kernel
// from `source` (or, where that fails, from memory), then the update.
static std::string write_output_file(const std::string& path, const std::string& source,
                                     const std::string& image, const std::string& appended) {
    output_file file;
    uint64_t device = 0, inode = 0;
    identity_of(source, &device, &inode);
    bool ok = open_output(path, &file) &&
              write_copied_output(&file, source, device, inode, image, appended) &&
              commit_output(&file);
    discard_output(&file);
    return ok ? read_file(path) : std::string();
}

static void check_case(const update_case& c) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.pdf.empty());
    update_settings settings;
    settings.rules.close_all = c.close_all;
    settings.rules.skip_count = c.skip;
    settings.rules.last_decimal = c.last;
    update_run run = run_update(c.pdf, settings);
    ASSERT_EQ(run.outcome.status, run_status::ok) << run.messages;
    std::string dir = make_temp_dir();
    write_file(dir + "/in.pdf", c.pdf);
    std::string out = write_output_file(dir + "/out.pdf", dir + "/in.pdf", c.pdf, run.appended);
    ASSERT_EQ(out.substr(0, c.pdf.size()), c.pdf);
    std::vector<std::string> mutool = mutool_outline(dir + "/out.pdf");
    EXPECT_EQ(titles_of(mutool), c.titles);
    EXPECT_EQ(qpdf_outline(dir + "/out.pdf"), mutool);
    for (const std::string& line : mutool) {
        if (c.close_all && line[0] != '|') {
            EXPECT_EQ(line[0], '+') << line;
        }
    }
    std::vector<long long> objects = update_objects(dir + "/out.pdf", c.pdf.size());
    EXPECT_EQ(static_cast<int64_t>(objects.size()), run.rewritten);
    for (long long number : objects) {
        std::string before = object_without_title_and_count(dir + "/in.pdf", number);
        EXPECT_NE(before, "") << number;
        EXPECT_EQ(object_without_title_and_count(dir + "/out.pdf", number), before) << number;
    }
    if (c.damaged) return;
    std::vector<std::string> old_problems = qpdf_check(dir + "/in.pdf", true);
    for (const std::string& problem : qpdf_check(dir + "/out.pdf", true)) {
        EXPECT_NE(std::find(old_problems.begin(), old_problems.end(), problem), old_problems.end())
            << problem;
    }
}

TEST(update, layouts_qpdf_writes) {
    std::string base = sample_pdf();
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"builder's own layout", ""},
        {"object streams", "--object-streams=generate"},
        {"linearized", "--linearize"},
        {"qdf", "--qdf"},
        {"AES-256", "--encrypt '' owner 256 --"},
        {"AES-128", "--encrypt '' owner 128 --use-aes=y --"},
        {"RC4-128", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"},
        {"RC4-40", "--allow-weak-crypto --encrypt '' owner 40 --"},
        {"AES-256 in object streams", "--object-streams=generate --encrypt '' owner 256 --"},
    };
    for (const auto& [name, args] : layouts) {
        std::string pdf = args.empty() ? base : converted(base, args);
        check_case({name, pdf, sample_titles, false, 1, 3});
        check_case({name + ", closed", pdf, sample_titles, true, 1, 3});
    }
}

// An update that replaces a bookmark, and a hybrid file whose update keeps
// that bookmark in an object stream only a cross-reference stream names.
static std::string hybrid_pdf(const std::string& base) {
    std::string item =
        "<< /Title (Intro \\(hybrid\\)) /Dest [ 2 0 R /Fit ] /Parent 3 0 R "
        "/Prev 4 0 R /Next 8 0 R /First 6 0 R /Last 7 0 R /Count 2 >>";
    std::string objects = "5 0 ";
    std::string stream_data = objects + item;
    std::string out = base;
    int64_t objstm = static_cast<int64_t>(out.size());
    out += "50 0 obj\n<< /Type /ObjStm /N 1 /First " + std::to_string(objects.size()) +
           " /Length " + std::to_string(stream_data.size()) + " >>\nstream\n" + stream_data +
           "\nendstream\nendobj\n";
    int64_t xref_stream = static_cast<int64_t>(out.size());
    std::string entry("\x02\x00\x00\x00\x32\x00\x00", 7);
    out += "51 0 obj\n<< /Type /XRef /Size 52 /W [ 1 4 2 ] /Index [ 5 1 ] /Length 7 >>\nstream\n" +
           entry + "\nendstream\nendobj\n";
    int64_t table = static_cast<int64_t>(out.size());
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010lld 00000 n\r\n%010lld 00000 n\r\n",
                  static_cast<long long>(objstm), static_cast<long long>(xref_stream));
    size_t prev = base.rfind("startxref\r") + 10;
    out += "xref\n50 2\n" + std::string(entries) + "trailer\n<< /Size 52 /Root 1 0 R /Prev " +
           std::to_string(std::stoll(base.substr(prev))) + " /XRefStm " +
           std::to_string(xref_stream) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

// The sample in object streams whose cross-reference stream is numbered
// /Size (its own entry freed): the update's stream takes the number above.
static std::string stream_numbered_at_size(long long* size_given) {
    std::string pdf = converted(sample_pdf(), "--object-streams=generate --stream-data=uncompress");
    std::smatch size;
    if (!std::regex_search(pdf, size, std::regex("/Size ([0-9]+)"))) return "";
    *size_given = std::stoll(size[1].str());
    std::string own = std::to_string(*size_given - 1);
    size_t at = pdf.rfind("\n" + own + " 0 obj\n");
    size_t data = pdf.find("stream\n", at) + 7;
    if (at == std::string::npos || own.size() != size[1].str().size()) return "";
    pdf.replace(at + 1, own.size(), size[1].str());
    // /W [ 1 2 1 ], unfiltered: the last row is the stream's own.
    pdf.replace(data + static_cast<size_t>(std::stoll(own)) * 4, 4, std::string(4, '\0'));
    return pdf;
}

TEST(update, the_new_stream_takes_a_number_no_object_holds) {
    long long size = 0;
    std::string pdf = stream_numbered_at_size(&size);
    ASSERT_FALSE(pdf.empty());
    for (bool lean : {true, false}) {
        SCOPED_TRACE(lean ? "either path" : "general path");
        update_run run = lean ? run_update(pdf, {}) : run_general_update(pdf, {});
        ASSERT_EQ(run.outcome.status, run_status::ok) << run.messages;
        EXPECT_EQ(check_update_section(pdf, run.appended), "");
        // The numbers past the input's, from /Size + 1 (the lean path adds an
        // object stream for the items, before the stream), /Size one more
        // than the highest.
        std::vector<long long> numbers;
        std::regex header("(^|\n)([0-9]+) 0 obj\n");
        for (std::sregex_iterator it(run.appended.begin(), run.appended.end(), header), end;
             it != end; ++it)
            if (long long n = std::stoll((*it)[2].str()); n >= size) numbers.push_back(n);
        ASSERT_FALSE(numbers.empty()) << run.appended;
        EXPECT_EQ(*std::min_element(numbers.begin(), numbers.end()), size + 1) << run.appended;
        long long highest = *std::max_element(numbers.begin(), numbers.end());
        EXPECT_NE(run.appended.find("/Size " + std::to_string(highest + 1) + "\n"),
                  std::string::npos)
            << run.appended;
        std::string dir = make_temp_dir();
        write_file(dir + "/out.pdf", pdf + run.appended);
        EXPECT_EQ(qpdf_check(dir + "/out.pdf", false), std::vector<std::string>{});
        EXPECT_EQ(titles_of(mutool_outline(dir + "/out.pdf")).size(), 12u);
    }
}

TEST(update, updates_and_hybrids) {
    std::string base = sample_pdf();
    std::string updated =
        append_update(base,
                      {{13, 0,
                        lines({"<< ", "/Title (Findings)", "/Dest [ 2 0 R /Fit ] ",
                               "/Parent 3 0 R ", "/Prev 8 0 R ", "/Next 14 0 R ", ">> "})}},
                      1, 17);
    std::vector<std::string> titles = sample_titles;
    titles[9] = "3 Findings";
    check_case({"incremental update", updated, titles, false, 1, 3});
    titles = sample_titles;
    titles[1] = "1 Intro (hybrid)";
    check_case({"hybrid", hybrid_pdf(base), titles, false, 1, 3});
    check_case({"hybrid rewritten by qpdf",
                converted(hybrid_pdf(base), "--object-streams=generate"), titles, true, 1, 3});
}

TEST(update, title_encodings_and_names) {
    std::vector<fixture_bookmark> tree = {
        {"<FEFF00480069>", {{"<FEFF00E9007400E9>", {}}}},
        {"<EFBBBFC3A97465>", {}},
        {lit("Caf\\351"), {}},
    };
    check_case({"UTF-16BE, UTF-8 and PDFDocEncoding",
                build_outline_pdf(tree),
                {"1 Hi", "1.1 été", "2 éte", "3 Café"}});
    std::vector<fixture_object> objects = {
        {1, 0, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
        {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"},
        {4, 0, "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"},
        {5, 0, "<< /Title (Named) /Parent 4 0 R /Next 6 0 R /Dest /A#2341 /X#23_y /K#20L#2f >>"},
        {6, 0,
         "<< /Title (Odd \\(one\\)) /Parent 4 0 R /Prev 5 0 R /Dest [ 3 0 R /XYZ 0 200 1.5 ] "
         "/C [ 1 0 0.5 ] /F 2 /SE 3 0 R /Z#28 (a\\\\b\\)) >>"},
    };
    std::string pdf = build_pdf(objects);
    // The lean path copies the names as the file spells them; the library
    // writes them again, its own way.
    update_run lean = run_update(pdf, {});
    ASSERT_EQ(lean.outcome.status, run_status::ok);
    EXPECT_NE(lean.appended.find("/Dest/A#2341/X#23_y/K#20L#2f/"), std::string::npos)
        << lean.appended;
    update_run run = run_general_update(pdf, {});
    ASSERT_EQ(run.outcome.status, run_status::ok);
    EXPECT_NE(run.appended.find("/Dest /A#2341"), std::string::npos) << run.appended;
    EXPECT_NE(run.appended.find("/X#23_y /K#20L#2F"), std::string::npos) << run.appended;
    EXPECT_NE(run.appended.find("/Z#28 (a\\\\b\\))"), std::string::npos) << run.appended;
    check_case({"names with escapes", pdf, {"1 Named", "2 Odd (one)"}});
    // pdfTeX gives every title as a reference to a string object.
    std::vector<fixture_object> by_reference = {
        {1, 0, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
        {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"},
        {4, 0, "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 2 >>"},
        {5, 0, "<< /Title 7 0 R /Parent 4 0 R /First 6 0 R /Last 6 0 R /Count 1 >>"},
        {6, 0, "<< /Title 8 0 R /Parent 5 0 R >>"},
        {7, 0, "(Intro)"},
        {8, 0, "<FEFF00E9>"},
    };
    check_case({"titles by reference", build_pdf(by_reference), {"1 Intro", "1.1 é"}});
    // Every string of a rewritten item is encrypted again, not the title
    // alone. (Names with # are left out: qpdf's own rewrite of them, which
    // makes these fixtures, spoils them.)
    objects[4].body =
        "<< /Title (Named) /Parent 4 0 R /Next 6 0 R "
        "/A << /S /URI /URI (http://example.org/a\\(b) >> >>";
    objects[5].body =
        "<< /Title (Odd) /Parent 4 0 R /Prev 5 0 R /Dest [ 3 0 R /Fit ] /Z (a\\\\b) >>";
    for (const std::string& args : {std::string("--encrypt '' owner 256 --"),
                                    std::string("--allow-weak-crypto --encrypt '' owner 40 --"),
                                    std::string("--object-streams=generate --encrypt '' owner 128 "
                                                "--use-aes=y --")})
        check_case({"strings, " + args, converted(build_pdf(objects), args), {"1 Named", "2 Odd"}});
}

// Ghostscript's pdfwrite: line feeds, one-line dictionaries, PDF 1.7.
static std::string ghostscript_pdf(const std::string& marks) {
    std::string dir = make_temp_dir(), output;
    write_file(dir + "/marks.ps", marks + "showpage\n");
    int status = run_command(
        "gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + dir + "/gs.pdf " + dir + "/marks.ps",
        &output);
    return status == 0 ? read_file(dir + "/gs.pdf") : std::string();
}

TEST(update, ghostscript_files) {
    std::string marks =
        "[ /Title (Cover) /Page 1 /OUT pdfmark\n"
        "[ /Title (Intro) /Count 2 /Page 1 /View [ /XYZ 0 700 0 ] /OUT pdfmark\n"
        "[ /Title (Scope) /Page 1 /OUT pdfmark\n"
        "[ /Title (Terms) /Count -1 /Page 1 /OUT pdfmark\n"
        "[ /Title (Deep) /Page 1 /OUT pdfmark\n"
        "[ /Title <FEFF0041006E006E0065007800> /Page 1 /OUT pdfmark\n";
    std::string pdf = ghostscript_pdf(marks);
    check_case({"pdfwrite",
                pdf,
                {"Cover", "1 Intro", "1.1 Scope", "1.2 Terms", "1.2.1 Deep", "A Annex"},
                false,
                1,
                1});
}

TEST(update, signed_and_repaired_files) {
    outline_fixture_options signed_options;
    signed_options.extra_objects = {
        {20, 0,
         "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [ 0 10 20 30 ] /Contents <00> >>"}};
    std::string signed_pdf = build_outline_pdf(sample_tree(), signed_options);
    EXPECT_TRUE(has_signature(signed_pdf, scan_bytes(signed_pdf)));
    EXPECT_FALSE(has_signature(sample_pdf(), scan_bytes(sample_pdf())));
    update_settings settings;
    settings.rules.skip_count = 1;
    settings.rules.last_decimal = 3;
    update_run run = run_update(signed_pdf, settings);
    EXPECT_TRUE(run.outcome.is_signed);
    EXPECT_NE(run.messages.find("still verifies for the revision it signed"), std::string::npos);
    check_case({"signed", signed_pdf, sample_titles, false, 1, 3});

    // Every offset is wrong by the inserted comment, so the reader rebuilds
    // the cross-reference data.
    std::string moved = sample_pdf();
    moved.insert(moved.find('\r') + 1, "% moved by a careless editor\r");
    update_run repaired = run_update(moved, settings);
    EXPECT_NE(repaired.messages.find("WARNING: "), std::string::npos);
    check_case({"reconstructed", moved, sample_titles, false, 1, 3, true});
    // Offsets count from the header when bytes come before it, as the
    // file's own do. (MuPDF counts from the file's start and repairs; where
    // the items sit in object streams its repair prefers those, so that
    // layout is not among the cases.)
    check_case({"bytes before the header", "junk\n" + sample_pdf(), sample_titles, false, 1, 3});
}

TEST(update, refusals) {
    struct row {
        std::string name;
        std::string pdf;
        run_status status;
        std::string message;
        bool outline_found;  // what the dialogue's hint goes by
    };
    std::string base = sample_pdf();
    std::string no_outline = build_pdf({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                        {2, 0, "<< /Type /Pages /Kids [ ] /Count 0 >>"}});
    std::vector<row> rows = {
        {"assembly forbidden", converted(base, "--encrypt '' owner 256 --assemble=n --"),
         run_status::refused,
         "Error - the file's permissions forbid assembling the document (bit 11, assemble), which "
         "changing its bookmarks needs; the owner password (--password) lifts them\n",
         true},
        {"needs a password", converted(base, "--encrypt user owner 256 --"), run_status::refused,
         "Error - the file is encrypted and needs a password to open: give it with "
         "--password-file=FILE (or --password=PASSWORD)\n",
         false},
        {"not a PDF", "%PDF-1.4\nnothing here\n", run_status::refused,
         "Error - the file is damaged; repair it with: qpdf in.pdf repaired.pdf; the PDF library "
         "says: input: ",
         false},
        {"no outline", no_outline, run_status::no_bookmarks, "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        update_run run = run_update(r.pdf, {});
        EXPECT_EQ(run.outcome.status, r.status);
        EXPECT_EQ(run.appended, "");
        EXPECT_EQ(run.messages.substr(0, r.message.size()), r.message) << run.messages;
        EXPECT_EQ(general_reader_finds_outline(r.pdf), r.outline_found);
    }
    EXPECT_TRUE(general_reader_finds_outline(converted(base, "--object-streams=generate")));
}

// The update path numbers as the in-place path does, on the same tree.
TEST(update, same_numbers_as_in_place) {
    struct row {
        std::string name;
        int32_t skip, last;
    };
    std::vector<row> rows = {{"plain", 0, 9999},
                             {"skip two", 2, 9999},
                             {"skip three", 3, 1},
                             {"annexes after 1", 0, 1},
                             {"skip five", 5, 2}};
    std::string pdf = sample_pdf();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_settings in_place;
        in_place.close_all = false;
        in_place.skip_count = r.skip;
        in_place.last_decimal = r.last;
        in_place_memory_run expected = run_in_place_in_memory(pdf, in_place);
        ASSERT_EQ(expected.status, run_status::ok) << expected.messages;
        std::string dir = make_temp_dir();
        write_file(dir + "/in-place.pdf", expected.output);
        std::vector<std::string> titles = titles_of(qpdf_outline(dir + "/in-place.pdf"));
        check_case({r.name, pdf, titles, false, r.skip, r.last});
    }
}

// The dialogue numbers every file the command line numbers, through the
// same run: for the same settings both write the same bytes. A signed file
// of the old layout is not rewritten in place, so its signature still holds.
TEST(update, the_dialogue_numbers_what_the_command_line_numbers) {
    outline_fixture_options signed_options;
    signed_options.extra_objects = {
        {20, 0, "<< /Type /Sig /ByteRange [ 0 10 20 30 ] /Contents <00> >>"}};
    std::string base = sample_pdf();
    struct row {
        const char* name;
        std::string pdf;
        std::string answers;
        std::vector<std::string> options;
    };
    const row rows[] = {
        {"object streams",
         converted(base, "--object-streams=generate"),
         "n\n1\n3\n",
         {"-f", "-s", "1", "-a", "3"}},
        // Closing, the fronts count as their own rules say (see written_count).
        {"line feeds", converted(base, "--qdf"), "n\n0\n0\n", {"-f"}},
        {"signed, old layout",
         build_outline_pdf(sample_tree(), signed_options),
         "n\n1\n3\n",
         {"-f", "-s", "1", "-a", "3"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.pdf.empty());
        numbered_run dialogue = number_file(r.pdf, r.answers);
        EXPECT_EQ(dialogue.run.stdout_text.find("No bookmarks found!"), std::string::npos);
        EXPECT_NE(expect_appended(dialogue), "");
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", r.pdf);
        std::vector<std::string> args = r.options;
        args.push_back("doc.pdf");
        command_run run = run_with_args(dir, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir + "/doc.num.pdf"), read_file(dialogue.output_path));
    }
    // Neither reader finds an outline in a file the library cannot open: the dialogue's old end.
    numbered_run unreadable = number_file("%PDF-1.4\nnot much\n", "n\n1\n3\n");
    EXPECT_EQ(unreadable.run.status, 254);
    const std::string end = "annexes: Parsing input file\nNo bookmarks found!\n";
    const std::string& out = unreadable.run.stdout_text;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), end.size())), end) << out;
}

TEST(update, copied_output_falls_back_to_memory) {
    std::string dir = make_temp_dir();
    write_file(dir + "/short.pdf", "%PDF");
    for (const std::string& source : {dir + "/missing.pdf", dir + "/short.pdf"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(write_output_file(dir + "/out.pdf", source, "%PDF-1.7 body", " update"),
                  "%PDF-1.7 body update");
    }
}

// Closing all: the root counts the top-level items; every item with
// children counts them negated, whatever it said before.
TEST(update, close_all_counts) {
    std::vector<fixture_bookmark> tree = sample_tree();
    tree[2].open = false;  // Method is already closed: /Count -2 stays -2
    update_settings settings;
    settings.rules.close_all = true;
    update_run run = run_general_update(build_outline_pdf(tree), settings);
    ASSERT_EQ(run.outcome.status, run_status::ok);
    for (const char* object : {"3 0 obj\n<< /Count 5 \n", "5 0 obj\n<< /Count -2 \n",
                               "9 0 obj\n<< /Count -2 \n", "14 0 obj\n<< /Count -1 \n"})
        EXPECT_NE(run.appended.find(object), std::string::npos) << object << run.appended;
    EXPECT_NE(run.appended.find("8 0 obj\n<< /Count -2 \n"), std::string::npos);
    // The lean path writes the same counts, each its item's last key.
    update_run lean = run_update(build_outline_pdf(tree), settings);
    ASSERT_EQ(lean.outcome.status, run_status::ok);
    for (auto [number, count] :
         std::vector<std::pair<int, int>>{{3, 5}, {5, -2}, {8, -2}, {9, -2}, {14, -1}}) {
        std::string text = "\n" + lean.appended;
        size_t at = text.find("\n" + std::to_string(number) + " 0 obj\n");
        ASSERT_NE(at, std::string::npos) << number;
        std::string object = text.substr(at, text.find("endobj", at) - at);
        EXPECT_NE(object.find("/Count " + std::to_string(count) + ">>"), std::string::npos)
            << object;
    }
}

// The binary picks the update path by itself for a file the in-place reader
// cannot take, and says why a locked file cannot be numbered.
TEST(update, the_command_line_chooses_the_update_path) {
    std::string dir = make_temp_dir();
    std::string pdf = converted(sample_pdf(), "--object-streams=generate");
    ASSERT_FALSE(pdf.empty());
    write_file(dir + "/in.pdf", pdf);
    std::string output;
    int status = run_command(
        "cd " + shell_quoted(dir) + " && " + shell_quoted(NB_BINARY) + " -s 1 -a 3 in.pdf",
        &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "in.pdf: 11 bookmarks numbered into in.num.pdf (update appended)\n");
    std::string out = read_file(dir + "/in.num.pdf");
    EXPECT_EQ(out.substr(0, pdf.size()), pdf);
    EXPECT_EQ(titles_of(mutool_outline(dir + "/in.num.pdf")), sample_titles);

    // A file that needs a password is refused as such, not as one without bookmarks.
    write_file(dir + "/locked.pdf", converted(sample_pdf(), "--encrypt user owner 256 --"));
    status = run_command(
        "cd " + shell_quoted(dir) + " && " + shell_quoted(NB_BINARY) + " locked.pdf", &output);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(
        output.find("number-bookmarks: locked.pdf: the file is encrypted and needs a password"), 0u)
        << output;
}
