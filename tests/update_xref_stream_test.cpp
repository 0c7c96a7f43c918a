// Hand-made cross-reference streams fed to every reader of them: the
// section check, the fast reader and the PDF library. The first two share
// one reading of the rows and must agree on each; the library, where it
// reads a section as written, must find the entries they find.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "appending/flate.h"
#include "appending/section_check.h"
#include "lean/lean_file.h"

namespace {
// One row as written: type, second and third field.
struct row_fields {
    int64_t type, two, three;
};

struct section_case {
    const char* what;
    std::vector<int64_t> widths;
    std::string index;  // the /Index array's text, or "" for none
    // The rows, made from the offsets of objects 1 to 3 (offsets[n] is object n's).
    std::vector<row_fields> (*rows)(const std::vector<int64_t>& offsets);
    std::string after_rows;  // bytes past them
    bool predictor;          // Flate with the PNG Up predictor, else no filter
    bool ours;               // the section check and the fast reader take it
    bool library;            // the library reads it as written, to the same entries
};

// A small file whose only section is a stream after objects 1 and 2:
// the section's object is 3.
struct made_file {
    std::string image;     // up to the section
    std::string appended;  // the section and the end of the file
    std::vector<int64_t> offsets;
};

std::string big_endian(int64_t value, int64_t width) {
    std::string bytes;
    // Past 8 bytes, leading zeros.
    for (int64_t i = width - 1; i >= 0; --i) {
        bytes +=
            i >= 8 ? '\0' : static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::string rows_data(const section_case& c, const std::vector<row_fields>& rows) {
    std::string data;
    for (const row_fields& row : rows) {
        if (c.widths[0] > 0) data += big_endian(row.type, c.widths[0]);
        data += big_endian(row.two, c.widths[1]) + big_endian(row.three, c.widths[2]);
    }
    return data + c.after_rows;
}

// Each row of `data` as a PNG line of the Up filter.
std::string png_up(const std::string& data, size_t columns) {
    std::string out, above(columns, '\0');
    for (size_t at = 0; at + columns <= data.size(); at += columns) {
        out += '\x02';
        for (size_t i = 0; i < columns; ++i) {
            out += static_cast<char>(data[at + i] - above[i]);
            above[i] = data[at + i];
        }
    }
    return out;
}

made_file make_section(const section_case& c) {
    made_file file;
    file.image = "%PDF-1.5\n";
    file.offsets = {0};
    file.offsets.push_back(static_cast<int64_t>(file.image.size()));
    file.image += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    file.offsets.push_back(static_cast<int64_t>(file.image.size()));
    file.image += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    file.offsets.push_back(static_cast<int64_t>(file.image.size()));
    std::string data = rows_data(c, c.rows(file.offsets)), keys;
    for (int64_t w : c.widths) keys += " " + std::to_string(w);
    keys = "/W [" + keys + " ]";
    if (!c.index.empty()) keys += " /Index " + c.index;
    if (c.predictor) {
        size_t columns = static_cast<size_t>(c.widths[0] + c.widths[1] + c.widths[2]);
        std::string deflated;
        deflate_bytes(png_up(data, columns), &deflated, 6);
        data = deflated;
        keys += " /Filter /FlateDecode /DecodeParms << /Columns " + std::to_string(columns) +
                " /Predictor 12 >>";
    }
    file.appended = "3 0 obj\n<< /Type /XRef /Size 4 /Root 1 0 R " + keys + " /Length " +
                    std::to_string(data.size()) + " >>\nstream\n" + data +
                    "\nendstream\nendobj\nstartxref\n" + std::to_string(file.offsets[3]) +
                    "\n%%EOF\n";
    return file;
}

std::vector<row_fields> all_rows(const std::vector<int64_t>& at) {
    return {{0, 0, 65535}, {1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}};
}
std::vector<row_fields> listed_rows(const std::vector<int64_t>& at) {
    return {{1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}};
}
std::vector<row_fields> past_63_bits(const std::vector<int64_t>& at) {
    return {{0, INT64_MIN, 65535}, {1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}};
}
std::vector<row_fields> type_3(const std::vector<int64_t>& at) {
    return {{3, 0, 0}, {1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}};
}
std::vector<row_fields> generation_past(const std::vector<int64_t>& at) {
    return {{0, 0, 65535}, {1, at[1], 0}, {1, at[2], 70000}, {1, at[3], 0}};
}
std::vector<row_fields> short_rows(const std::vector<int64_t>& at) {
    return {{0, 0, 65535}, {1, at[1], 0}, {1, at[2], 0}};
}

const section_case cases[] = {
    {"widths 1 2 2", {1, 2, 2}, "", all_rows, "", false, true, true},
    {"no type field: every row of type 1", {0, 2, 1}, "[1 3]", listed_rows, "", false, true, true},
    {"no second field", {1, 0, 2}, "", all_rows, "", false, false, false},
    {"a field of 9 bytes", {1, 9, 2}, "", all_rows, "", false, false, false},
    {"8-byte fields, one past 63 bits", {1, 8, 2}, "", past_63_bits, "", false, false, true},
    {"8-byte fields", {1, 8, 2}, "", all_rows, "", false, true, true},
    {"two /Index pairs", {1, 2, 2}, "[0 1 1 3]", all_rows, "", false, true, true},
    {"an odd /Index", {1, 2, 2}, "[0 4 9]", all_rows, "", false, false, false},
    {"an /Index past the object limit",
     {1, 2, 2},
     "[0 1 8388607 3]",
     all_rows,
     "",
     false,
     false,
     false},
    {"bytes past the rows", {1, 2, 2}, "", all_rows, "\x01", false, false, false},
    {"rows short of /Size", {1, 2, 2}, "", short_rows, "", false, false, false},
    {"a type past 2", {1, 2, 2}, "", type_3, "", false, false, false},
    {"a generation past 65535", {1, 2, 3}, "", generation_past, "", false, false, true},
    {"Flate and the PNG Up predictor", {1, 2, 2}, "", all_rows, "", true, true, true},
};

bool section_check_takes(const made_file& file) {
    section_expectation expected;
    for (int64_t n = 1; n <= 3; ++n)
        expected.objects.push_back({n, 0, file.offsets[static_cast<size_t>(n)]});
    return check_appended_section(file.image, file.appended, 0, expected).empty();
}

bool fast_reader_takes(const made_file& file, std::string* entries) {
    std::string whole = file.image + file.appended;
    lean_file read;
    if (!read_lean_sections({whole, {}, 0}, &read)) return false;
    for (size_t n = 1; n < read.entries.size(); ++n) {
        *entries += std::to_string(n) + ":" + std::to_string(read.entries[n].type) + "," +
                    std::to_string(read.entries[n].field2) + " ";
    }
    return true;
}

// The library's entries, when it reads the file without a warning.
bool library_takes(const made_file& file, std::string* entries) {
    std::string whole = file.image + file.appended;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processMemoryFile("section", whole.data(), whole.size());
        pdf.getRoot();
        std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
        if (pdf.anyWarnings()) return false;
        for (const auto& [id, entry] : table) {
            *entries += std::to_string(id.getObj()) + ":" + std::to_string(entry.getType()) + "," +
                        std::to_string(entry.getType() == 1 ? entry.getOffset() : 0) + " ";
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
}  // namespace

TEST(xref_stream, every_reader_reads_each_section_by_one_rule) {
    for (const section_case& c : cases) {
        made_file file = make_section(c);
        std::string ours, library;
        bool checked = section_check_takes(file);
        bool fast = fast_reader_takes(file, &ours);
        bool clean = library_takes(file, &library);
        EXPECT_EQ(checked, c.ours) << c.what << ": the section check";
        EXPECT_EQ(fast, c.ours) << c.what << ": the fast reader";
        EXPECT_EQ(clean, c.library) << c.what << ": the library";
        if (fast && clean) {
            EXPECT_EQ(ours, library) << c.what;
        }
    }
}
