#include "library/object_places.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <unordered_map>

#include "library/qpdf_document.h"
#include "reading/pdf_lexer.h"
#include "reading/pdf_limits.h"

namespace {
// The numbers an object stream's header gives, by index, as read once.
using stream_headers = std::unordered_map<int64_t, std::vector<int64_t>>;
}  // namespace

// Where "number generation obj" is read from `offset`, as a reader that
// seeks there reads it (white space and comments before it skipped); -1
// when another token stands first. The number may run on from bytes before
// the offset.
static int64_t header_read_at(std::string_view image, int64_t header, int64_t offset,
                              int64_t number, int64_t generation) {
    if (offset < 0 || offset > INT64_MAX - header - object_header_reach) return -1;
    int64_t pos = header + offset;
    if (pos >= static_cast<int64_t>(image.size())) return -1;
    std::string_view text =
        image.substr(0, std::min(image.size(), static_cast<size_t>(pos + object_header_reach)));
    pdf_token n = next_token(text, pos);
    pdf_token g = next_token(text, n.end);
    pdf_token obj = next_token(text, g.end);
    if (n.kind != token_kind::integer || n.value != number || g.kind != token_kind::integer ||
        g.value != generation || !token_is(text, obj, "obj"))
        return -1;
    return n.start;
}

// Where the header read from `offset` starts, as an offset: its first byte,
// or -1 inside a longer number, where the header is another object's.
static int64_t header_start(std::string_view image, int64_t header, int64_t offset, int64_t number,
                            int64_t generation) {
    int64_t pos = header_read_at(image, header, offset, number, generation);
    if (pos < 0) return -1;
    int64_t start = pos == header + offset ? number_start(image, pos) : pos;
    return start < 0 ? -1 : start - header;
}

// True for an entry "in use" at offset 0 (where no object of its number
// starts, as its caller has found): a writer's way of marking an unused
// number, which readers take for null without repairing anything; a
// section need not list it.
static bool offset_zero(const QPDFXRefEntry& entry) {
    return entry.getType() == 1 && entry.getOffset() == 0;
}

// The numbers stream `number`'s header names, in order; empty when the
// library cannot read it as an object stream.
static const std::vector<int64_t>& header_numbers(general_document* document, int64_t number,
                                                  stream_headers* headers) {
    auto [at, added] = headers->try_emplace(number);
    if (!added) return at->second;
    std::vector<int64_t>& numbers = at->second;
    try {
        QPDFObjectHandle stream = document->pdf.getObjectByID(static_cast<int>(number), 0);
        if (!stream.isStream()) return numbers;
        QPDFObjectHandle count = stream.getDict().getKey("/N");
        if (!count.isInteger() || count.getIntValue() < 0) return numbers;
        std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
        std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        int64_t pos = 0;
        for (int64_t i = 0; i < count.getIntValue(); ++i) {
            pdf_token member = next_token(text, pos);
            pdf_token offset = next_token(text, member.end);
            if (member.kind != token_kind::integer || offset.kind != token_kind::integer) break;
            numbers.push_back(member.value);
            pos = offset.end;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        numbers.clear();
    }
    collect_warnings(document);
    return numbers;
}

bool entries_land(general_document* document, std::string_view image, int64_t header,
                  int64_t* highest) {
    stream_headers headers;
    for (const auto& [id, entry] : document->pdf.getXRefTable()) {
        *highest = std::max(*highest, static_cast<int64_t>(id.getObj()));
        if (entry.getType() == 1) {
            if (header_read_at(image, header, entry.getOffset(), id.getObj(), id.getGen()) < 0 &&
                !offset_zero(entry))
                return false;
        } else if (entry.getType() == 2) {
            const std::vector<int64_t>& numbers =
                header_numbers(document, entry.getObjStreamNumber(), &headers);
            auto index = static_cast<size_t>(entry.getObjStreamIndex());
            if (entry.getObjStreamIndex() < 0 || index >= numbers.size() ||
                numbers[index] != id.getObj())
                return false;
        }
    }
    return true;
}

// Where in the file an entry's object was written: a plain one's offset,
// one in a stream its stream's offset.
static int64_t written_at(const std::map<QPDFObjGen, QPDFXRefEntry>& table,
                          const QPDFXRefEntry& entry) {
    if (entry.getType() == 1) return entry.getOffset();
    auto stream = table.find(QPDFObjGen(entry.getObjStreamNumber(), 0));
    return stream == table.end() || stream->second.getType() != 1 ? -1 : stream->second.getOffset();
}

// One entry of each number: of several generations, the one written last.
static std::map<int64_t, std::pair<int64_t, QPDFXRefEntry>> newest_entries(
    const std::map<QPDFObjGen, QPDFXRefEntry>& table) {
    std::map<int64_t, std::pair<int64_t, QPDFXRefEntry>> newest;
    std::map<int64_t, int64_t> where;
    for (const auto& [id, entry] : table) {
        if (id.getObj() <= 0 || (entry.getType() != 1 && entry.getType() != 2)) continue;
        int64_t at = written_at(table, entry);
        auto [it, added] = where.try_emplace(id.getObj(), at);
        if (!added && at <= it->second) continue;
        it->second = at;
        newest[id.getObj()] = {id.getGen(), entry};
    }
    return newest;
}

// Places every plain object on its header; "" or the first that stands nowhere.
static std::string place_plain(const std::map<int64_t, std::pair<int64_t, QPDFXRefEntry>>& newest,
                               std::string_view image, int64_t header,
                               std::vector<object_place>* places, std::vector<QPDFObjGen>* lost) {
    std::string fault;
    for (const auto& [number, kept] : newest) {
        const auto& [generation, entry] = kept;
        if (entry.getType() != 1) continue;
        int64_t start = header_start(image, header, entry.getOffset(), number, generation);
        // One of a generation out of range stays, for the section to refuse.
        if (start < 0 && offset_zero(entry) && generation <= 65535) continue;
        if (start < 0) {
            lost->emplace_back(static_cast<int>(number), static_cast<int>(generation));
            if (fault.empty()) {
                fault = "object " + std::to_string(number) + " " + std::to_string(generation) +
                        " is not where the PDF library's cross-references say";
            }
            continue;
        }
        places->push_back({number, 1, start, generation});
    }
    return fault;
}

// Places the objects of object streams where their streams' headers give
// them, each stream's header read once; a member the header does not name
// reads as null to every reader and is not listed.
static std::string place_streamed(
    general_document* document, const std::map<int64_t, std::pair<int64_t, QPDFXRefEntry>>& newest,
    std::vector<object_place>* places) {
    std::set<int64_t> streams;  // those that hold a member, and are plain
    for (const auto& [number, kept] : newest) {
        if (kept.second.getType() != 2) continue;
        auto owner = newest.find(kept.second.getObjStreamNumber());
        if (owner != newest.end() && owner->second.second.getType() == 1)
            streams.insert(owner->first);
    }
    stream_headers headers;
    std::map<int64_t, object_place> streamed;
    for (int64_t stream : streams) {
        const std::vector<int64_t>& numbers = header_numbers(document, stream, &headers);
        for (size_t i = 0; i < numbers.size(); ++i) {
            auto member = newest.find(numbers[i]);
            if (member == newest.end() || member->second.second.getType() != 2 ||
                member->second.second.getObjStreamNumber() != stream)
                continue;
            object_place place{numbers[i], 2, stream, static_cast<int64_t>(i)};
            if (!streamed.try_emplace(numbers[i], place).second) {
                return "object stream " + std::to_string(stream) + " names object " +
                       std::to_string(numbers[i]) + " twice";
            }
        }
        headers.erase(stream);
    }
    for (const auto& [number, place] : streamed) places->push_back(place);
    return "";
}

std::string place_objects(general_document* document, std::string_view image, int64_t header,
                          std::vector<object_place>* places) {
    places->clear();
    auto newest = newest_entries(document->pdf.getXRefTable());
    std::vector<QPDFObjGen> lost;
    std::string fault = place_plain(newest, image, header, places, &lost);
    if (!fault.empty()) {
        // Reading an object its entry does not lead to makes the library
        // look for it, rebuilding its table from the file's bytes. Only the
        // objects it looked for are taken from that table: the others stay
        // where their entries led the library the first time.
        for (QPDFObjGen id : lost) document->pdf.getObject(id).isNull();
        collect_warnings(document);
        auto rebuilt = newest_entries(document->pdf.getXRefTable());
        std::map<int64_t, std::pair<int64_t, QPDFXRefEntry>> found;
        for (QPDFObjGen id : lost) {
            newest.erase(id.getObj());
            auto at = rebuilt.find(id.getObj());
            if (at != rebuilt.end()) found.insert(*at);
        }
        std::vector<QPDFObjGen> still_lost;
        fault = place_plain(found, image, header, places, &still_lost);
        if (!fault.empty()) return fault;
        newest.insert(found.begin(), found.end());
    }
    fault = place_streamed(document, newest, places);
    if (!fault.empty()) return fault;
    std::sort(places->begin(), places->end(),
              [](const object_place& a, const object_place& b) { return a.number < b.number; });
    return "";
}
