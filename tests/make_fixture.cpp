// Writes fixture files with the tests' builder: the bundled sample, the fuzz
// seeds, and the benchmark's generated documents.
//   make-fixture sample OUT
//   make-fixture seeds DIR      (each seed: three settings bytes, then the file)
//   make-fixture streams MIB BOOKMARKS OUT   (bookmarks in three levels, binary streams)
//   make-fixture outline BOOKMARKS OUT       (the same shape, no streams)
//   make-fixture spread BOOKMARKS OUT        (line feeds, three levels spread evenly, pages)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf_builder.h"
#include "spread_outline.h"

static std::string sample() {
    std::vector<fixture_bookmark> outline = {
        {lit("Contents"), {}},
        {lit("Introduction"), {{lit("Purpose"), {}}, {lit("Scope"), {}}}},
        {lit("Method"),
         {{lit("Data"), {{lit("Sources"), {}}, {lit("Cleaning"), {}}}}, {lit("Analysis"), {}}}},
        {lit("Results"), {}},
        {lit("Glossary"), {{lit("Terms"), {}}}},
    };
    outline_fixture_options options;
    options.file.linearized = true;
    return build_outline_pdf(outline, options);
}

static std::vector<std::pair<std::string, std::string>> seeds() {
    // Some titles carry backslash escapes or raw bytes, and those in angle brackets are PDF hex
    // strings. The length 6 is spelled out because the third byte is zero: read as a plain C
    // string, that title would end after its byte order mark.
    std::vector<fixture_bookmark> forms = {
        {lit("Plain"), {{lit("Nested \\(escaped\\)"), {}}, {lit("Part \\\rtwo"), {}}}},
        {lit(std::string("\xFE\xFF\0H\x4E\x0D", 6)), {}},
        {lit("\\376\\377\\000O"), {}},
        {"<48656C6C6F>", {}},
        {"<FEFF0041>", {{lit("Line\rbreak"), {}, false}}},
    };
    std::vector<std::pair<std::string, std::string>> out;
    // The settings at the calls are given a length of 3, since "\0\0\0" as a C string is empty and
    // the first bytes of the PDF would then stand in their place.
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
    // One below the largest int32_t, so an object number two higher no longer fits in 32 signed
    // bits.
    high.first_outline_number = 2147483646;
    high.generation = 2;
    high.file.space_cr_entries = true;
    add("large-numbers", std::string("\1\0\0", 3), build_outline_pdf(forms, high));
    outline_fixture_options late;
    late.catalog_after_outline = true;
    add("catalog-after", std::string("\0\2\1", 3), build_outline_pdf(forms, late));
    std::string base = build_outline_pdf(forms);
    add("update", std::string("\0\0\0", 3),
        append_update(base, {{2, 0, "<< /Type /Page /Parent 12 0 R >> "}, {40, 0, "<< >> "}}, 1,
                      41));
    // Items 4 and 5 name each other as /Next and themselves as /First, so a walk that does not
    // mark what it has visited would not end. They are written by hand because fixture_bookmark
    // values own their kids and cannot form a loop.
    std::vector<fixture_object> cycle = {
        {1, 0, lines({"<< ", "/Outlines 3 0 R ", ">> "})},
        {3, 0, lines({"<< ", "/First 4 0 R ", "/Last 5 0 R ", ">> "})},
        {4, 0, lines({"<< ", "/Title (a)", "/Next 5 0 R ", "/First 4 0 R ", "/A 6 0 R ", ">> "})},
        {5, 0, lines({"<< ", "/Title (b)", "/Next 4 0 R ", "/First 5 0 R ", ">> "})},
        {6, 0, lines({"<< ", "/S /GoTo ", "/D [ 2 0 R /Fit ] ", ">> "})},
    };
    add("cycle", std::string("\1\0\0", 3), build_pdf(cycle));
    // UTF-16LE titles in each form, and bookmarks without a title.
    std::vector<fixture_bookmark> little_endian = {
        {lit(std::string("\xFF\xFE"
                         "A\0(\0\x0D\x4E)\0\\)\x4E",
                         13)),
         {{"", {}}}},
        {lit("\\377\\376O\\000"), {}},
        {"", {{"<FFFE4100>", {}}}},
    };
    // In the first title above, the literal is split after FE because a hex escape takes in the
    // hex digits that follow, and the A would be joined to it. Its first two parentheses balance
    // and need no backslash in a PDF string; the last one does.
    add("titles", std::string("\0\0\0", 3), build_outline_pdf(little_endian));
    return out;
}

// `count` bookmarks in three levels: groups of one top-level bookmark, ten
// below it and ten below each of those.
static std::vector<fixture_bookmark> three_levels(int64_t count) {
    std::vector<fixture_bookmark> top;
    // Counts bookmarks of the three levels together, and each loop tests it, so the total is
    // exactly count. A full group holds 1 + 10 + 100 = 111; for 150, the second group gets the
    // other 39: a chapter, three full sections of 11 and a section with 4 items. Zero or less
    // gives an empty outline.
    int64_t made = 0;
    while (made < count) {
        fixture_bookmark group{lit("Chapter"), {}};
        ++made;
        for (int i = 0; i < 10 && made < count; ++i) {
            fixture_bookmark section{lit("Section"), {}};
            ++made;
            for (int j = 0; j < 10 && made < count; ++j, ++made)
                section.kids.push_back({lit("Item"), {}});
            group.kids.push_back(std::move(section));
        }
        top.push_back(std::move(group));
    }
    return top;
}

// Streams of pseudo-random bytes (carriage returns and zero bytes included)
// that bring the file to about `mib` MiB.
static std::vector<fixture_object> binary_streams(int64_t mib, int64_t first_number) {
    std::vector<fixture_object> objects;
    const int64_t chunk = 1 << 20;
    // Must not be zero: shifts and exclusive ors of zero stay zero, and the streams would be
    // blank. A fixed start gives the same sequence on repeated runs.
    uint64_t state = 88172645463325252ull;
    for (int64_t i = 0; i < mib; ++i) {
        std::string data(static_cast<size_t>(chunk), '\0');
        for (int64_t k = 0; k + 8 <= chunk; k += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(&data[static_cast<size_t>(k)], &state, 8);
        }
        objects.push_back({first_number + i, 0,
                           "<< \r/Length " + std::to_string(chunk) +
                               " \r/Filter /FlateDecode \r>> \rstream\r\n" + data + "\rendstream"});
    }
    return objects;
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
    } else if ((kind == "streams" && argc == 5) || (kind == "outline" && argc == 4)) {
        int64_t mib = kind == "streams" ? std::stoll(argv[2]) : 0;
        int64_t count = std::stoll(argv[kind == "streams" ? 3 : 2]);
        outline_fixture_options options;
        options.file.linearized = true;
        // For "outline", mib is 0 and no streams are added. Their numbers start at count + 5, 105
        // for 100 bookmarks, and so move up with the outline's size.
        options.extra_objects = binary_streams(mib, 3 + count + 2);
        bytes = build_outline_pdf(three_levels(count), options);
        // The write at the end of main takes its path from argv[2], so the last argument is moved
        // there, after the numbers in front of it have been parsed.
        argv[2] = argv[argc - 1];
    } else if (kind == "spread" && argc == 4) {
        bytes = spread_outline_pdf(std::stoll(argv[2]));
        argv[2] = argv[3];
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
