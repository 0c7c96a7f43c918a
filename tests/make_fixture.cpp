// Writes fixture files with the tests' builder: the bundled sample, and the
// benchmark's generated documents.
//   make-fixture sample OUT
#include <cstdio>
#include <fstream>
#include <string>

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

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-fixture sample OUT\n");
        return 2;
    }
    std::string kind = argv[1];
    std::string bytes;
    if (kind == "sample") {
        bytes = sample();
    } else {
        std::fprintf(stderr, "unknown fixture %s\n", kind.c_str());
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
