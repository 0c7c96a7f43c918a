/*
 * Reads a PDF back through mutool, the qpdf command and the qpdf library, and makes variants of it
 * with qpdf. Both outline readers reduce their result to the same line format, a mark, two spaces
 * per level and the title, so that a caller can compare them directly or strip them to titles. The
 * object helpers tell which objects an update added and show one without the keys numbering
 * changes.
 */
#include "update_readers.h"

#include <qpdf/QPDF.hh>
#include <regex>
#include <sstream>

#include "e2e_harness.h"
#include "pdf_reader_check.h"

std::vector<std::string> mutool_outline(const std::string& path, const std::string& password) {
    std::string output;
    std::string with = password.empty() ? "" : "-p " + shell_quoted(password) + " ";
    if (run_command("{ mutool show " + with + shell_quoted(path) + " outline 2>/dev/null; }",
                    &output) != 0)
        return {};
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    // mutool writes MARK, one tab per level, "TITLE", a tab, the target.
    while (std::getline(in, line)) {
        size_t quote = line.find('"');
        // The last quote followed by a tab ends the title, so a title may hold quotes itself.
        size_t end = line.rfind("\"\t");
        if (line.empty() || quote == std::string::npos || end == std::string::npos || end <= quote)
            continue;
        std::string mark(1, line[0]);
        // The mark and the first tab come before a top-level quote, at index 2, giving depth 0; a
        // quote at index 3 gives depth 1.
        size_t depth = quote - 2;
        lines.push_back(mark + std::string(2 * depth, ' ') +
                        line.substr(quote + 1, end - quote - 1));
    }
    return lines;
}

static void add_items(const std::vector<read_back_item>& items, size_t depth,
                      std::vector<std::string>* lines) {
    for (const read_back_item& item : items) {
        // A childless item gets '|' whatever its open flag says.
        char mark = item.kids.empty() ? '|' : item.open ? '-' : '+';
        lines->push_back(std::string(1, mark) + std::string(2 * depth, ' ') + item.title);
        add_items(item.kids, depth + 1, lines);
    }
}

std::vector<std::string> qpdf_outline(const std::string& path, const std::string& password) {
    std::vector<read_back_item> items;
    if (!read_outline(path, &items, password)) return {};
    std::vector<std::string> lines;
    add_items(items, 0, &lines);
    return lines;
}

std::vector<std::string> titles_of(const std::vector<std::string>& outline) {
    std::vector<std::string> titles;
    for (const std::string& line : outline) {
        // The search starts after the mark, so "+  1.1 Data" gives "1.1 Data"; spaces that begin a
        // title are lost too.
        size_t start = line.find_first_not_of(' ', 1);
        titles.push_back(start == std::string::npos ? "" : line.substr(start));
    }
    return titles;
}

std::vector<std::string> qpdf_check(const std::string& path, bool ignore_hints) {
    return qpdf_problems(path, ignore_hints);
}

std::string object_without_title_and_count(const std::string& path, long long number) {
    std::string output;
    run_command("{ qpdf --show-object=" + std::to_string(number) + " " + shell_quoted(path) +
                    " 2>/dev/null; }",
                &output);
    // A title given by reference is written back as the string itself.
    static const std::regex title(
        R"(/Title (\((\\.|[^()\\])*\)|<[0-9a-fA-F]*>|[0-9]+ [0-9]+ R) ?)");
    // Each pattern takes its trailing space along, so "<< /Count -2 /Dest" and "<< /Dest" compare
    // equal when an update adds the key.
    static const std::regex count(R"(/Count -?[0-9]+ ?)");
    return std::regex_replace(std::regex_replace(output, title, ""), count, "");
}

std::vector<long long> update_objects(const std::string& path, size_t input_size) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
    // Offsets count from the header.
    size_t header = read_file(path).substr(0, 1024).find("%PDF-");
    // With 5 bytes before the header and an input of 1000 bytes, appended objects start at offset
    // 995.
    size_t start = input_size - (header == std::string::npos ? 0 : header);
    auto appended = [&](const QPDFXRefEntry& entry) {
        // Type 1 is a plain object with an offset; type 2 sits in an object stream and counts as
        // new only if that stream was appended.
        return entry.getType() == 1 && static_cast<size_t>(entry.getOffset()) >= start;
    };
    std::vector<long long> numbers;
    for (const auto& [id, entry] : table) {
        bool in_new_stream = false;
        if (entry.getType() == 2) {
            auto stream = table.find(QPDFObjGen(entry.getObjStreamNumber(), 0));
            in_new_stream = stream != table.end() && appended(stream->second);
        }
        if (!appended(entry) && !in_new_stream) continue;
        // The update's own object streams and section are not items.
        if (pdf.getObject(id).isStream()) continue;
        numbers.push_back(id.getObj());
    }
    return numbers;
}

std::string converted(const std::string& pdf, const std::string& args) {
    std::string dir = make_temp_dir(), output;
    write_file(dir + "/in.pdf", pdf);
    int status = run_command("qpdf " + args + " " + dir + "/in.pdf " + dir + "/out.pdf", &output);
    // qpdf exits with 3 when it wrote the file but had warnings.
    return status == 0 || status == 3 ? read_file(dir + "/out.pdf") : std::string();
}

bool convert_file(const std::string& path, const std::string& args) {
    std::string output;
    std::string temporary = path + ".converted";
    // The move runs only after exit status 0, so on a warning or failure the file at the path
    // stays as it was.
    return run_command("qpdf " + args + " " + shell_quoted(path) + " " + shell_quoted(temporary) +
                           " && mv " + shell_quoted(temporary) + " " + shell_quoted(path),
                       &output) == 0;
}
