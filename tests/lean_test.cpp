// The lean path against the general one: on every fixture, converted by
// qpdf into every layout and encryption, each file the lean reader accepts
// reads the same in the library, and both outputs read back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "appending/flate.h"
#include "e2e_harness.h"
#include "lean/lean_file.h"
#include "lean/lean_job.h"
#include "lean_compare.h"
#include "library/update_writer.h"
#include "pdf_builder.h"
#include "reading/pdf_header.h"
#include "update/signature_check.h"
#include "update_readers.h"

static std::vector<fixture_bookmark> sample_tree() {
    return {
        {lit("Contents"), {}},
        {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}}}},
        {lit("Method"),
         {{lit("Data"), {{lit("Sources"), {}}, {lit("Cleaning"), {}}}}, {lit("Analysis"), {}}},
         false},
        {lit("Results"), {}},
        {"<FEFF0047006C006F00730073006100720079>", {{lit("Terms \\(A\\)"), {}}}},
    };
}

static std::vector<fixture_object> page_objects() {
    return {
        {1, 0, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
        {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"},
    };
}

// The documents every layout is made from.
static std::vector<std::pair<std::string, std::string>> documents() {
    std::vector<std::pair<std::string, std::string>> docs;
    docs.push_back({"sample", build_outline_pdf(sample_tree())});
    outline_fixture_options signed_options;
    signed_options.extra_objects = {
        {20, 0,
         "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [ 0 10 20 30 ] /Contents <00> >>"}};
    docs.push_back({"signed", build_outline_pdf(sample_tree(), signed_options)});
    std::vector<fixture_object> names = page_objects();
    names.push_back({4, 0, "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"});
    names.push_back({5, 0,
                     "<< /Title (Named) /Parent 4 0 R /Next 6 0 R /Dest /A#2341 "
                     "/A << /S /URI /URI (http://example.org/a\\(b) >> >>"});
    names.push_back({6, 0,
                     "<< /Title (Odd \\(one\\)) /Parent 4 0 R /Prev 5 0 R "
                     "/Dest [ 3 0 R /XYZ 0 200 1.5 ] /C [ 1 0 0.5 ] /F 2 /Z (a\\\\b) >>"});
    docs.push_back({"strings and names", build_pdf(names)});
    std::vector<fixture_object> by_reference = page_objects();
    by_reference.push_back({4, 0, "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 2 >>"});
    by_reference.push_back(
        {5, 0, "<< /Title 7 0 R /Parent 4 0 R /First 6 0 R /Last 6 0 R /Count 1 >>"});
    by_reference.push_back({6, 0, "<< /Title 8 0 R /Parent 5 0 R /Next 9 0 R >>"});
    by_reference.push_back({7, 0, "(Intro)"});
    by_reference.push_back({8, 0, "<FEFF00E9>"});
    docs.push_back({"titles by reference, a missing sibling", build_pdf(by_reference)});
    std::vector<fixture_object> cycle = page_objects();
    cycle.push_back({4, 0, "<< /First 5 0 R /Count 3 >>"});
    cycle.push_back({5, 0, "<< /Title (One) /Next 6 0 R /First 6 0 R >>"});
    cycle.push_back({6, 0, "<< /Title (Two) /Next 5 0 R /Count -1 >>"});
    docs.push_back({"a cycle and a shared child", build_pdf(cycle)});
    // An update that replaces a bookmark: the lean reader follows /Prev.
    docs.push_back(
        {"an incremental update",
         append_update(docs[0].second,
                       {{13, 0,
                         lines({"<< ", "/Title (Findings)", "/Dest [ 2 0 R /Fit ] ",
                                "/Parent 3 0 R ", "/Prev 8 0 R ", "/Next 14 0 R ", ">> "})}},
                       1, 17)});
    outline_fixture_options generation;
    generation.generation = 2;
    docs.push_back({"generation 2", build_outline_pdf(sample_tree(), generation)});
    return docs;
}

static const std::vector<std::string> layouts = {
    "",
    "--object-streams=generate",
    "--linearize",
    "--linearize --object-streams=generate",
    "--qdf",
    "--encrypt '' owner 256 --",
    "--encrypt user owner 256 --",
    "--encrypt '' owner 128 --use-aes=y --",
    "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
    "--allow-weak-crypto --encrypt '' owner 40 --",
    "--object-streams=generate --encrypt '' owner 256 --",
    "--object-streams=generate --encrypt '' owner 128 --use-aes=y --",
    "--object-streams=generate --allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
};

// Both paths' outputs of `file`, as MuPDF and qpdf read them, are the same
// (the two readers differ on a link to a missing object, in the input too),
// and qpdf finds nothing wrong in the lean one that it did not in the input.
static void check_readers(const std::string& file, const update_settings& settings,
                          const std::string& what) {
    update_run lean = run_update(file, settings);
    update_run general = run_general_update(file, settings);
    ASSERT_EQ(lean.outcome.status, run_status::ok) << what;
    ASSERT_EQ(general.outcome.status, run_status::ok) << what;
    std::string dir = make_temp_dir();
    write_file(dir + "/in.pdf", file);
    write_file(dir + "/lean.pdf", file + lean.appended);
    write_file(dir + "/general.pdf", file + general.appended);
    const std::string& password = settings.password.text;
    std::vector<std::string> from_lean = mutool_outline(dir + "/lean.pdf", password);
    EXPECT_FALSE(from_lean.empty()) << what;
    EXPECT_EQ(from_lean, mutool_outline(dir + "/general.pdf", password)) << what;
    std::vector<std::string> qpdf_lean = qpdf_outline(dir + "/lean.pdf", password);
    EXPECT_FALSE(qpdf_lean.empty()) << what;
    EXPECT_EQ(qpdf_lean, qpdf_outline(dir + "/general.pdf", password)) << what;
    std::vector<std::string> old_problems = qpdf_check(dir + "/in.pdf", true);
    for (const std::string& problem : qpdf_check(dir + "/lean.pdf", true)) {
        EXPECT_NE(std::find(old_problems.begin(), old_problems.end(), problem), old_problems.end())
            << what << ": " << problem;
    }
}

TEST(lean, outputs_read_back_as_the_general_paths_in_mutool_and_qpdf) {
    for (const auto& [name, pdf] : documents()) {
        // Neither reader gives an outline with a cycle (MuPDF fails, qpdf
        // stops at the cycle or never ends): there is nothing to compare.
        if (name.find("cycle") != std::string::npos) continue;
        for (const std::string& args : layouts) {
            std::string file = args.empty() ? pdf : converted(pdf, args);
            update_settings settings;
            settings.rules.skip_count = 1;
            settings.rules.close_all = true;
            if (args.find("user owner") != std::string::npos) {
                settings.password = {true, "user"};
            }
            check_readers(file, settings, name + ", qpdf " + args);
        }
    }
}

TEST(lean, agrees_with_the_library_on_every_layout) {
    int files = 0, accepted = 0;
    for (const auto& [name, pdf] : documents()) {
        for (const std::string& args : layouts) {
            std::string file = args.empty() ? pdf : converted(pdf, args);
            ASSERT_FALSE(file.empty()) << name << " " << args;
            for (bool close_all : {false, true}) {
                update_settings settings;
                settings.rules.skip_count = 1;
                settings.rules.close_all = close_all;
                if (args.find("user owner") != std::string::npos) {
                    settings.password = {true, "user"};
                }
                // Closing, the walk reads every item ahead and keeps next to
                // nothing, so that batches are let go of and read again, and
                // it stops keeping the items' keys after the first few.
                read_ahead_limits limits;
                if (close_all) limits = {0, 256, 300};
                lean_comparison c = compare_lean(file, settings, limits);
                ++files;
                accepted += c.accepted ? 1 : 0;
                EXPECT_EQ(c.fault, "") << name << ", qpdf " << args;
                // Every layout qpdf writes of an intact file is the lean path's.
                EXPECT_TRUE(c.accepted || args.empty()) << name << ", qpdf " << args;
            }
        }
    }
    std::printf("lean path: %d of %d runs accepted\n", accepted, files);
}

// An outline big enough for its items to be read ahead on threads, in the
// order qpdf numbers them (which the walk meets going up and coming down),
// read as the library reads it, and each of its outputs as the other's.
TEST(lean, a_big_outline_read_ahead_reads_as_the_library_reads_it) {
    std::vector<fixture_bookmark> tree;
    for (int c = 0; c < 30; ++c) {
        fixture_bookmark chapter{lit("Chapter"), {}};
        for (int s = 0; s < 25; ++s) {
            fixture_bookmark section{lit("Section"), {}};
            for (int i = 0; i < 30; ++i) section.kids.push_back({lit("Item"), {}});
            chapter.kids.push_back(section);
        }
        tree.push_back(chapter);
    }
    std::string file = converted(build_outline_pdf(tree), "--object-streams=generate");
    ASSERT_FALSE(file.empty());
    for (const read_ahead_limits& limits :
         {read_ahead_limits{}, read_ahead_limits{0, 4096, 0}, read_ahead_limits{SIZE_MAX, 0},
          read_ahead_limits{0, size_t{1} << 20, 20000}}) {
        lean_comparison c = compare_lean(file, {}, limits);
        EXPECT_TRUE(c.accepted);
        EXPECT_EQ(c.fault, "") << limits.from_objects << " " << limits.held_bytes << " "
                               << limits.kept_pairs;
    }
}

// The lean reader's signature answer against the byte scan and the
// library's field walk that it replaces: the same, or the old answer a
// false positive (/Sig in stream data or in an object nothing refers to).
TEST(lean, signatures_as_before_or_without_false_positives) {
    std::vector<std::pair<std::string, std::string>> docs = documents();
    std::vector<fixture_object> field = page_objects();
    field[0].body = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /AcroForm 7 0 R >>";
    field.push_back({4, 0, "<< /First 5 0 R /Last 5 0 R /Count 1 >>"});
    field.push_back({5, 0, "<< /Title (One) /Parent 4 0 R >>"});
    field.push_back({7, 0, "<< /Fields [ 8 0 R ] >>"});
    field.push_back({8, 0, "<< /T (parent) /FT /Sig /Kids [ 9 0 R ] >>"});
    field.push_back({9, 0, "<< /T (kid) /Parent 8 0 R /Type /Annot /Subtype /Widget >>"});
    docs.push_back({"a signature field", build_pdf(field)});
    std::vector<fixture_object> in_data = page_objects();
    in_data.push_back({4, 0, "<< /First 5 0 R /Last 5 0 R /Count 1 >>"});
    in_data.push_back({5, 0, "<< /Title (One) /Parent 4 0 R >>"});
    in_data.push_back({6, 0, "<< /Length 14 >>\rstream\r\n/Type /Sig 1 2\rendstream"});
    docs.push_back({"/Sig in stream data", build_pdf(in_data)});
    int differ = 0, files = 0;
    for (const auto& [name, pdf] : docs) {
        for (const std::string& args : {std::string(), std::string("--object-streams=generate"),
                                        std::string("--linearize")}) {
            std::string file = args.empty() ? pdf : converted(pdf, args);
            bool known = false;
            bool lean = lean_signed(file, &known);
            if (!known) continue;
            ++files;
            byte_scan old_scan = scan_names(file);
            bool old_answer = has_signature(file, old_scan);
            if (lean == old_answer) continue;
            ++differ;
            // Only the stream data's /Sig may tell the old scan otherwise.
            EXPECT_EQ(name, "/Sig in stream data") << args;
            EXPECT_TRUE(old_answer && !lean) << name << " " << args;
        }
    }
    std::printf("signatures: %d of %d files answered otherwise, each a false positive before\n",
                differ, files);
    EXPECT_GT(files, 0);
}

// The signature answer as it was made before the names were looked at first.
static byte_scan scan_reading_objects(const std::string& file) {
    bool known = false;
    byte_scan found;
    found.signature = lean_signed(file, &known);
    return known ? found : scan_names(file);
}

// Where no name could show a signature the objects are not read: the answer
// is the one reading them gives, on every layout and on the files that try
// the shortcut hardest (a name that decodes to /Sig, a /ByteRange only in an
// object stream, a signed file encrypted, /Sig only in stream data, plain or
// compressed).
TEST(lean, signatures_answered_from_the_names_as_from_the_objects) {
    std::vector<std::pair<std::string, std::string>> docs = documents();
    auto outline = [](std::vector<fixture_object> objects) {
        objects.push_back({4, 0, "<< /First 5 0 R /Last 5 0 R /Count 1 >>"});
        objects.push_back({5, 0, "<< /Title (One) /Parent 4 0 R >>"});
        return objects;
    };
    std::vector<fixture_object> escaped = outline(page_objects());
    escaped[0].body = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /AcroForm 7 0 R >>";
    escaped.push_back({7, 0, "<< /Fields [ 8 0 R ] >>"});
    escaped.push_back({8, 0, "<< /T (field) /FT /S#69g /V 9 0 R >>"});
    escaped.push_back({9, 0, "<< /Type /S#69g /Byte#52ange [ 0 10 20 30 ] /Contents <00> >>"});
    docs.push_back({"/Sig and /ByteRange with escapes", build_pdf(escaped)});
    // Referred to, the field and its value outlive qpdf's rewriting.
    std::vector<fixture_object> field = escaped;
    field[6].body = "<< /T (field) /FT /Sig /V 9 0 R >>";
    field[7].body = "<< /Type /Sig /ByteRange [ 0 10 20 30 ] /Contents <00> >>";
    docs.push_back({"a signature field and its value", build_pdf(field)});
    std::vector<fixture_object> in_data = outline(page_objects());
    in_data.push_back({6, 0, "<< /Length 26 >>\rstream\r\n/Type /Sig /ByteRange [ 1 ]\rendstream"});
    docs.push_back({"/Sig in stream data", build_pdf(in_data)});
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, pdf] : docs) {
        for (const std::string& args : layouts)
            files.push_back({name + ", qpdf " + args, converted(pdf, args)});
    }
    // /Sig and /ByteRange in a content stream qpdf compresses: the shortcut
    // is taken, and reading the objects says unsigned too.
    files.push_back(
        {"/Sig in compressed stream data", converted(build_pdf(in_data), "--compress-streams=y")});
    int shortcut = 0;
    for (const auto& [name, file] : files) {
        ASSERT_FALSE(file.empty()) << name;
        byte_scan before = scan_reading_objects(file);
        byte_scan now = scan_bytes(file);
        EXPECT_EQ(now.signature, before.signature) << name;
        EXPECT_EQ(now.object_streams, before.object_streams) << name;
        EXPECT_EQ(has_signature(file, now), has_signature(file, before)) << name;
        if (!names_may_sign(file)) {
            ++shortcut;
            EXPECT_FALSE(before.signature || before.object_streams) << name;
        }
        // Whatever hides the signature from a plain reading of the bytes
        // (an object stream, encryption, an escape) keeps the shortcut off.
        if (name.starts_with("a signature field") || name.starts_with("/Sig and")) {
            EXPECT_TRUE(names_may_sign(file)) << name;
        }
        if (name.starts_with("a signature field")) {
            EXPECT_TRUE(has_signature(file, now)) << name;
        }
    }
    EXPECT_FALSE(names_may_sign(files.back().second));
    EXPECT_GT(shortcut, 1);
}

// The names are read in blocks on threads: one that begins at a block's
// last bytes is read across into the next, wherever it stands.
TEST(lean, names_that_may_sign_are_found_across_blocks) {
    constexpr size_t block = size_t{1} << 22;
    std::string bytes(2 * block + 100, ' ');
    EXPECT_FALSE(names_may_sign(bytes));
    EXPECT_FALSE(names_may_sign(""));
    for (const char* name : {"/ByteRange", "/Sig", "/SigFlags", "/ObjStm", "/A#42"}) {
        for (size_t at : {size_t{0}, block - 3, block - 1, 2 * block - 2, bytes.size() - 4}) {
            std::string with = bytes;
            with.replace(at, std::string_view(name).size(), name);
            with.resize(std::max(bytes.size(), at + std::string_view(name).size()));
            EXPECT_TRUE(names_may_sign(with)) << name << " at " << at;
        }
    }
    for (const char* name : {"/Si", "/Byte", "/Obj", "/Type", "/SiG"}) {
        std::string with = bytes;
        with.replace(block - 2, std::string_view(name).size(), name);
        EXPECT_FALSE(names_may_sign(with)) << name;
    }
}

// Values that lex but that the library reads only with a repair or a guess:
// the lean path leaves each file to the general one.
TEST(lean, declines_what_the_library_reads_by_guessing_and_says_why) {
    const char* value = "a value that holds more than plain tokens";
    const char* key = "a dictionary key that is no plain name";
    struct decline_case {
        const char* name;
        std::string keys;
        const char* why;
    };
    const std::vector<decline_case> cases = {
        {"a number as a nested key", "/A << /S /URI 8 >>", value},
        {"R after one integer", "/Dest [ 6 R /Fit ]", value},
        {"a number-like word", "/Dest [ 6Q 0 R /Fit ]", value},
        {"an integer past 64 bits", "/F 99999999999999999999", value},
        {"a reference past 32 bits", "/A 1999999999999999993 0 R", value},
        {"a reference's generation past 32 bits", "/Dest [ 9 4294967296 R /Fit ]", value},
        {"a NUL escaped in a name", "/Dest /F#00", value},
        {"a stray #", "/Dest /F#G1", value},
        {"a control byte in a name", "/C\x0bunt 2", key},
        {"a hex string with other bytes", "/Z <4142X>", value},
        {"a reference to a damaged object", "/A 7 0 R",
         "an object an item names is no plain value"},
        // The general path takes such a key for one its library made up.
        {"a key the library would have made up", "/QPDFFake1 2", key},
        {"a /Count of another kind", "/Count (2)", "a /Count that is no integer"},
        {"a key given twice", "/Dest [ 3 0 R /Fit ] /Title (Two)",
         "a key that stands twice in a dictionary"},
    };
    auto file = [](const std::string& keys) {
        std::vector<fixture_object> objects = page_objects();
        objects.push_back({4, 0, "<< /First 5 0 R /Last 5 0 R /Count 1 >>"});
        objects.push_back({5, 0, "<< /Title (One) /Parent 4 0 R " + keys + " >>"});
        // Damaged, and named by one case only: every plain object is read
        // for a signature, so that one would decline every file.
        if (keys.find("7 0 R") != std::string::npos)
            objects.push_back({7, 0, "<< /S /GoTo /D [ 3 0 R /Fit ] 9 >>"});
        return build_pdf(objects);
    };
    // The same file with plain keys is the lean path's.
    lean_run taken = run_lean(file("/Dest [ 3 0 R /Fit ]"), {});
    EXPECT_FALSE(taken.declined);
    EXPECT_EQ(taken.why, nullptr);
    for (const decline_case& c : cases) {
        std::string pdf = file(c.keys);
        lean_run run = run_lean(pdf, {});
        EXPECT_TRUE(run.declined) << c.name;
        EXPECT_STREQ(run.why, c.why) << c.name;
        EXPECT_EQ(compare_lean(pdf, {}).fault, "") << c.name;
    }
    // Before the outline: the header, and the chain of sections.
    EXPECT_STREQ(run_lean("plain text", {}).why, "no PDF header with its version");
    std::string pdf = file("");
    EXPECT_STREQ(run_lean(pdf.substr(0, pdf.rfind("startxref")), {}).why,
                 "no startxref with an offset");
    // An update listing another generation of an object: the library keeps
    // both, and reads a reference to the older one as that object.
    std::vector<fixture_object> objects = page_objects();
    objects.push_back({4, 0, "<< /First 5 0 R /Last 5 0 R /Count 1 >>"});
    objects.push_back({5, 0, "<< /Title (One) /Parent 4 0 R >>"});
    objects.push_back({6, 0, "<< /Old 1 >>"});
    std::string two = append_update(build_pdf(objects), {{6, 1, "<< /New 1 >>"}}, 1, 7);
    EXPECT_STREQ(run_lean(two, {}).why, "sections that list two generations of an object");
    EXPECT_EQ(compare_lean(two, {}).fault, "");
}

// The PNG predictors of cross-reference streams, each of the five filters
// on rows whose bytes wrap, undone to the rows they were made from.
TEST(lean, png_predictors_undone) {
    const std::vector<std::vector<int>> rows = {{10, 250, 3}, {200, 7, 129}, {0, 255, 64}};
    auto paeth = [](int a, int b, int c) {
        int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    for (int filter = 0; filter <= 4; ++filter) {
        std::string data, plain;
        for (size_t r = 0; r < rows.size(); ++r) {
            data += static_cast<char>(filter);
            for (size_t i = 0; i < 3; ++i) {
                int left = i > 0 ? rows[r][i - 1] : 0, up = r > 0 ? rows[r - 1][i] : 0;
                int up_left = i > 0 && r > 0 ? rows[r - 1][i - 1] : 0;
                int guess = filter == 1   ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                            : filter == 4 ? paeth(left, up, up_left)
                                          : 0;
                data += static_cast<char>((rows[r][i] - guess) & 0xFF);
                plain += static_cast<char>(rows[r][i]);
            }
        }
        ASSERT_TRUE(undo_png_predictor(&data, 3)) << filter;
        EXPECT_EQ(data, plain) << filter;
    }
    std::string unknown = std::string("\x05\x01\x02\x03", 4);
    EXPECT_FALSE(undo_png_predictor(&unknown, 3));
    std::string cut = std::string("\x02\x01\x02", 3);
    EXPECT_FALSE(undo_png_predictor(&cut, 3));
}

// The sections of an update read over the input's, as the check reads
// them, against the whole chain read again: the same entries, sections,
// replaced objects and trailer, on every layout and on an update of an update.
TEST(lean, an_updates_sections_read_over_the_inputs_as_read_whole) {
    auto same_sections = [](std::string_view image, const std::string& appended,
                            const std::string& what) {
        int64_t header = header_offset(image);
        lean_file input, whole, over;
        ASSERT_TRUE(read_lean_sections({image, {}, header}, &input)) << what;
        ASSERT_TRUE(read_lean_sections({image, appended, header}, &whole)) << what;
        ASSERT_TRUE(read_lean_sections({image, appended, header}, &over, &input)) << what;
        ASSERT_EQ(over.entries.size(), whole.entries.size()) << what;
        for (size_t n = 0; n < whole.entries.size(); ++n) {
            const lean_entry &a = over.entries[n], &b = whole.entries[n];
            EXPECT_TRUE(a.type == b.type && a.field2 == b.field2 && a.field3 == b.field3 &&
                        a.section == b.section)
                << what << ": object " << n;
        }
        std::sort(over.replaced.begin(), over.replaced.end());
        std::sort(whole.replaced.begin(), whole.replaced.end());
        EXPECT_EQ(over.replaced, whole.replaced) << what;
        EXPECT_EQ(over.section, whole.section) << what;
        EXPECT_EQ(over.size, whole.size) << what;
        EXPECT_EQ(over.trailer, whole.trailer) << what;
        EXPECT_EQ(over.section_streams, whole.section_streams) << what;
    };
    update_settings settings;
    settings.rules.skip_count = 1;
    std::string pdf = build_outline_pdf(sample_tree());
    for (const std::string& args : layouts) {
        if (args.find("user owner") != std::string::npos) continue;
        std::string file = args.empty() ? pdf : converted(pdf, args);
        lean_run first = run_lean(file, {settings.rules, {}, {}});
        ASSERT_FALSE(first.declined) << args << ": " << first.fault;
        ASSERT_FALSE(first.run.appended.empty()) << args;
        same_sections(file, first.run.appended, args);
        std::string once = file + first.run.appended;
        settings.rules.close_all = true;
        lean_run second = run_lean(once, {settings.rules, {}, {}});
        settings.rules.close_all = false;
        ASSERT_FALSE(second.declined) << args;
        same_sections(once, second.run.appended, args + ", updated twice");
    }
}
