// Writes fixture files with the tests' builder: the bundled sample, the fuzz
// seeds, and the benchmark's generated documents.
//   make-fixture sample OUT
//   make-fixture seeds DIR      (each seed: three settings bytes, then the file)
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf_builder.h"

static std::string sample() {
    std::vector<fixture_bookmark> outline = {
        {lit("Contents"), {}},
        {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}}}},
        {lit("Method"), {{lit("Data"), {{lit("Sources"), {}}, {lit("Cleaning"), {}}}}, {lit("Analysis"), {}}}},
        {lit("Results"), {}},
        {lit("Glossary"), {{lit("Terms"), {}}}},
    };
    outline_fixture_options options;
    options.file.linearized = true;
    return build_outline_pdf(outline, options);
}

static std::vector<std::pair<std::string, std::string>> seeds() {
    std::vector<fixture_bookmark> forms = {
        {lit("Plain"), {{lit("Nested \\(escaped\\)"), {}}, {lit("Part \\\rtwo"), {}}}},
        {lit(std::string("\xFE\xFF\0H\x4E\x0D", 6)), {}},
        {lit("\\376\\377\\000O"), {}},
        {"<48656C6C6F>", {}},
        {"<FEFF0041>", {{lit("Line\rbreak"), {}, false}}},
    };
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](const std::string& name, const std::string& settings, const std::string& pdf) {
        out.push_back({name, settings + pdf});
    };
    outline_fixture_options plain;
    add("plain", std::string("\0\0\0", 3), build_outline_pdf(forms, plain));
    outline_fixture_options linearized;
    linearized.file.linearized = true;
    linearized.file.padded_xref = true;
    add("linearized", std::string("\1\1\2", 3), build_outline_pdf(forms, linearized));
    outline_fixture_options high;
    high.first_outline_number = 2147483646;
    high.generation = 2;
    high.file.space_cr_entries = true;
    add("large-numbers", std::string("\1\0\0", 3), build_outline_pdf(forms, high));
    outline_fixture_options late;
    late.catalog_after_outline = true;
    add("catalog-after", std::string("\0\2\1", 3), build_outline_pdf(forms, late));
    std::string base = build_outline_pdf(forms);
    add("update", std::string("\0\0\0", 3),
        append_update(base, {{2, 0, "<< /Type /Page /Parent 12 0 R >> "}, {40, 0, "<< >> "}}, 1, 41));
    std::vector<fixture_object> cycle = {
        {1, 0, lines({"<< ", "/Outlines 3 0 R ", ">> "})},
        {3, 0, lines({"<< ", "/First 4 0 R ", "/Last 5 0 R ", ">> "})},
        {4, 0, lines({"<< ", "/Title (a)", "/Next 5 0 R ", "/First 4 0 R ", "/A 6 0 R ", ">> "})},
        {5, 0, lines({"<< ", "/Title (b)", "/Next 4 0 R ", "/First 5 0 R ", ">> "})},
        {6, 0, lines({"<< ", "/S /GoTo ", "/D [ 2 0 R /Fit ] ", ">> "})},
    };
    add("cycle", std::string("\1\0\0", 3), build_pdf(cycle));
    return out;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-fixture sample OUT\n");
        return 2;
    }
    std::string kind = argv[1];
    std::string bytes;
    if (kind == "sample") {
        bytes = sample();
    } else if (kind == "seeds") {
        for (const auto& [name, seed] : seeds()) {
            std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
            out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
            if (!out.good()) return 1;
        }
        return 0;
    } else {
        std::fprintf(stderr, "unknown fixture %s\n", kind.c_str());
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
