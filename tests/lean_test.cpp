// The lean path against the general one: on every fixture, converted by
// qpdf into every layout and encryption, each file the lean reader accepts
// reads the same in the library, and both outputs read back the same.
#include <gtest/gtest.h>

#include "e2e_harness.h"
#include "lean/lean_job.h"
#include "lean_compare.h"
#include "pdf_builder.h"

static std::string converted(const std::string& pdf, const std::string& args) {
    std::string dir = make_temp_dir(), output;
    write_file(dir + "/in.pdf", pdf);
    int status = run_command("qpdf " + args + " " + dir + "/in.pdf " + dir + "/out.pdf", &output);
    return status == 0 || status == 3 ? read_file(dir + "/out.pdf") : std::string();
}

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
                    settings.password_given = true;
                    settings.password = "user";
                }
                lean_comparison c = compare_lean(file, settings);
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
