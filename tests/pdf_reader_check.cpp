/*
 * Runs the qpdf command on a file and turns its output into values a test can compare. One path
 * filters the text of qpdf --check down to a list of complaints. The other parses qpdf's JSON into
 * a tree, then walks the tree to build outline items or a one-line string of titles and counts.
 * Exit status 3, which qpdf uses for warnings without errors, is accepted throughout, so a file
 * with warnings can still be read back.
 */
#include "pdf_reader_check.h"

#include <map>
#include <memory>
#include <sstream>

#include "e2e_harness.h"

// An empty result means nothing was left to report. Status 3 adds no entry of its own because the
// warning lines speak for it; any other nonzero status does, even with ignore_hints set, and so
// shows up when the output has no line that matches.
std::vector<std::string> qpdf_problems(const std::string& path, bool ignore_hints) {
    std::string output;
    int status = run_command("qpdf --check " + shell_quoted(path), &output);
    std::vector<std::string> problems;
    if (status != 0 && status != 3)
        problems.push_back("qpdf exit status " + std::to_string(status));
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so it is a prefix test;
        // "error" and "damaged" count anywhere in the line.
        bool problem = line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0 ||
                       line.find("error") != std::string::npos ||
                       line.find("damaged") != std::string::npos;
        // qpdf's all-clear also says "errors", over two lines.
        bool all_clear = line.rfind("No syntax or stream encoding errors found", 0) == 0 ||
                         line.rfind("errors that qpdf cannot detect", 0) == 0;
        if (!problem || all_clear ||
            line.find("operation succeeded with warnings") != std::string::npos)
            continue;
        // Without the path, the complaints about two copies of a file under different names
        // compare equal.
        size_t at = line.find(path);
        if (at != std::string::npos) line.erase(at, path.size());
        bool hint = line.find("hint table") != std::string::npos ||
                    line.find("first page object offset mismatch") != std::string::npos ||
                    line.find("object count mismatch for page") != std::string::npos;
        if (ignore_hints && hint) continue;
        problems.push_back(line);
    }
    return problems;
}

// Just enough JSON for qpdf's output.
namespace {
// Only the members that fit kind are filled. Numbers, true, false and null also keep their
// spelling in text, so a count can be printed as qpdf wrote it without converting it.
struct json {
    enum kind_t { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    std::string text;
    std::vector<json> items;
    std::map<std::string, json> fields;
};

// A recursive reader with one cursor, at, which each method leaves just past what it consumed. It
// holds a reference to the input, so that string must outlive the reader.
struct json_reader {
    const std::string& in;
    size_t at = 0;

    void space() {
        while (at < in.size() &&
               (in[at] == ' ' || in[at] == '\n' || in[at] == '\r' || in[at] == '\t'))
            ++at;
    }
    // Appends one code point in one to four bytes. For 0xE9 the second branch gives 0xC0 | 3 and
    // 0x80 | 0x29, the bytes C3 A9.
    static void put_utf8(unsigned code, std::string* out) {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (code >> 18));
            *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Expects the cursor on the opening quote. Bytes outside escapes are copied unchanged, so
    // UTF-8 in the input stays as it is.
    std::string string_value() {
        std::string out;
        ++at;
        while (at < in.size() && in[at] != '"') {
            char c = in[at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = in[at++];
            if (e == 'u') {
                unsigned code = static_cast<unsigned>(std::stoul(in.substr(at, 4), nullptr, 16));
                at += 4;
                if (code >= 0xD800 && code < 0xDC00 && in.compare(at, 2, "\\u") == 0) {
                    unsigned low =
                        static_cast<unsigned>(std::stoul(in.substr(at + 2, 4), nullptr, 16));
                    at += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                put_utf8(code, &out);
            } else {
                out += e == 'n'   ? '\n'
                       : e == 't' ? '\t'
                       : e == 'r' ? '\r'
                       : e == 'b' ? '\b'
                       : e == 'f' ? '\f'
                                  : e;
            }
        }
        ++at;
        return out;
    }
    json value() {
        space();
        json v;
        if (at >= in.size()) return v;
        char c = in[at];
        if (c == '{') {
            v.kind = json::object;
            ++at;
            // Blanks are skipped before each test of the loop, so "{ }" ends at once and a key
            // starts right at its quote.
            for (space(); at < in.size() && in[at] != '}'; space()) {
                std::string key = string_value();
                space();
                ++at;  // :
                v.fields[key] = value();
                space();
                if (in[at] == ',') ++at;
            }
            ++at;
        } else if (c == '[') {
            v.kind = json::array;
            ++at;
            for (space(); at < in.size() && in[at] != ']'; space()) {
                v.items.push_back(value());
                space();
                if (in[at] == ',') ++at;
            }
            ++at;
        } else if (c == '"') {
            v.kind = json::string;
            v.text = string_value();
        } else {
            size_t start = at;
            while (at < in.size() && in[at] != ',' && in[at] != '}' && in[at] != ']' &&
                   in[at] != '\n')
                ++at;
            v.text = in.substr(start, at - start);
            // Whatever is not true, false or null is taken as a number, with no check of its
            // digits.
            v.kind = v.text == "true" || v.text == "false" ? json::boolean
                     : v.text == "null"                    ? json::null
                                                           : json::number;
            v.flag = v.text == "true";
        }
        return v;
    }
};

// The pointer leads into value and lasts only as long as that tree. A value that is not an object
// has no fields, so it gives null like a missing key.
const json* field(const json& value, const std::string& key) {
    auto found = value.fields.find(key);
    return found == value.fields.end() ? nullptr : &found->second;
}

// The /Count of the object `ref` ("5 0 R") among qpdf's objects.
std::string count_of(const json& objects, const std::string& ref) {
    const json* object = field(objects, "obj:" + ref);
    const json* value = object ? field(*object, "value") : nullptr;
    const json* count = value ? field(*value, "/Count") : nullptr;
    // A break anywhere in the chain reads as "0", the same as a written /Count 0; a negative count
    // keeps its sign.
    return count ? count->text : "0";
}

// Goes depth first, each item before its kids. With one open item A holding a leaf B, the finished
// string is "root=2; A=1; B=0"; "?" marks an entry without an object.
void take_counts(const json& list, const json& objects, std::string* out) {
    for (const json& entry : list.items) {
        const json* title = field(entry, "title");
        const json* object = field(entry, "object");
        *out += "; " + (title ? title->text : "") + "=" +
                (object ? count_of(objects, object->text) : "?");
        const json* kids = field(entry, "kids");
        if (kids) take_counts(*kids, objects, out);
    }
}

void take_items(const json& list, std::vector<read_back_item>* items) {
    for (const json& entry : list.items) {
        read_back_item item;
        auto title = entry.fields.find("title");
        if (title != entry.fields.end()) item.title = title->second.text;
        auto open = entry.fields.find("open");
        // A missing "open" counts as open, while a "dest" that is present but null counts as no
        // destination.
        item.open = open == entry.fields.end() || open->second.flag;
        auto dest = entry.fields.find("dest");
        item.has_dest = dest != entry.fields.end() && dest->second.kind != json::null;
        auto kids = entry.fields.find("kids");
        if (kids != entry.fields.end()) take_items(kids->second, &item.kids);
        items->push_back(std::move(item));
    }
}
}  // namespace

// On false, items is left as it was; on true its old content is replaced. An empty outlines array
// is a success with no items.
bool read_outline(const std::string& path, std::vector<read_back_item>* items,
                  const std::string& password) {
    std::string output;
    std::string with = password.empty() ? "" : "--password=" + shell_quoted(password) + " ";
    // In braces, so that run_command's own 2>&1 cannot bring warnings into the JSON.
    int status = run_command(
        "{ qpdf " + with + "--json --json-key=outlines " + shell_quoted(path) + " 2>/dev/null; }",
        &output);
    if (status != 0 && status != 3) return false;
    json_reader reader{output};
    json root = reader.value();
    auto outlines = root.fields.find("outlines");
    if (outlines == root.fields.end()) return false;
    items->clear();
    take_items(outlines->second, items);
    return true;
}

// "A [B!; C {D}]" is an open A with two kids: B has no destination, and C is closed over D. The
// open state of an item without kids does not show.
std::string outline_summary(const std::vector<read_back_item>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += "; ";
        out += items[i].title;
        if (!items[i].has_dest) out += "!";
        if (!items[i].kids.empty()) {
            out += items[i].open ? " [" : " {";
            out += outline_summary(items[i].kids);
            out += items[i].open ? "]" : "}";
        }
    }
    return out;
}

std::string outline_counts(const std::string& path) {
    std::string output;
    int status = run_command(
        "qpdf --json --json-key=outlines --json-key=qpdf " + shell_quoted(path) + " 2>/dev/null",
        &output);
    if (status != 0 && status != 3) return "";
    json_reader reader{output};
    json root = reader.value();
    const json* outlines = field(root, "outlines");
    const json* qpdf = field(root, "qpdf");
    // The size test guards items[1], the element where the objects are looked up by keys such as
    // "obj:1 0 R".
    if (!outlines || !qpdf || qpdf->items.size() < 2) return "";
    const json& objects = qpdf->items[1];
    const json* trailer = field(objects, "trailer");
    const json* trailer_value = trailer ? field(*trailer, "value") : nullptr;
    const json* catalog_ref = trailer_value ? field(*trailer_value, "/Root") : nullptr;
    const json* catalog = catalog_ref ? field(objects, "obj:" + catalog_ref->text) : nullptr;
    const json* catalog_value = catalog ? field(*catalog, "value") : nullptr;
    const json* outline_ref = catalog_value ? field(*catalog_value, "/Outlines") : nullptr;
    // The lookups above run trailer, /Root, catalog, /Outlines, and each passes a null on. A break
    // there gives "root=?", while an outline object without /Count gives "root=0".
    std::string out = "root=" + (outline_ref ? count_of(objects, outline_ref->text) : "?");
    take_counts(*outlines, objects, &out);
    return out;
}

std::string summary_of_file(const std::string& path) {
    std::vector<read_back_item> items;
    // Keeps a failed read apart from a file with no bookmarks, whose summary is the empty string.
    if (!read_outline(path, &items)) return "(unreadable)";
    return outline_summary(items);
}
