// The outline region read ahead on threads, a chunk at a time: it must read
// exactly as the region's reader reads alone, whatever the chunks cut.
#include "reading/region_read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "region_reads.h"

namespace {

// An outline item, one key per line with CR line ends, as the region holds it.
std::string item(int64_t number, const std::string& title, int64_t next,
                 const std::string& extra = "") {
    std::string text = std::to_string(number) + " 0 obj\r<<\r/Title " + title +
                       "\r/Parent 3 0 R\r/Dest [ 2 0 R /Fit ]\r";
    if (next != 0) text += "/Next " + std::to_string(next) + " 0 R\r";
    return text + extra + ">>\rendobj\r";
}

// The root (object 3) and items 4 .. 3 + count, each titled by `title_of`,
// with `inside(number)` added as the item's body's last keys, then
// `after`: what follows the region.
template <typename title_rule, typename extra_rule>
std::string region(int64_t count, title_rule title_of, extra_rule inside,
                   const std::string& after = "") {
    std::string text = "3 0 obj\r<<\r/Type /Outlines\r/First 4 0 R\r/Last " +
                       std::to_string(3 + count) + " 0 R\r/Count " + std::to_string(count) +
                       "\r>>\rendobj\r";
    for (int64_t n = 4; n < 4 + count; ++n)
        text += item(n, title_of(n), n + 1 < 4 + count ? n + 1 : 0, inside(n));
    return text + after;
}

std::string plain_title(int64_t n) { return "(Item " + std::to_string(n) + ")"; }
std::string no_extra(int64_t) { return ""; }

struct region_case {
    const char* name;
    std::string text;
};

std::vector<region_case> region_cases() {
    std::string trailer_after =
        "200 0 obj\r<< /Type /Page >>\rendobj\rxref\r0 1\r"
        "0000000000 65535 f\r\ntrailer\r<< /Size 1 >>\r";
    return {
        {"plain items, then other objects", region(60, plain_title, no_extra, trailer_after)},
        // A chunk that begins inside such a title meets the header first.
        {"titles that hold header lines",
         region(
             40, [](int64_t n) { return "(A\r" + std::to_string(n + 100) + " 0 obj\rB)"; },
             no_extra)},
        {"warnings in every item and a Unicode title in some",
         region(
             40,
             [](int64_t n) {
                 if (n % 3 == 0) return std::string("/NotAString");
                 if (n % 3 == 1) return std::string("<FEFF00410042>");
                 return plain_title(n);
             },
             [](int64_t n) { return n % 5 == 0 ? "/C [ 1 0 0 ]\r/C [ 0 1 0 ]\r" : ""; })},
        {"streams, comments and an object without endobj among the items",
         region(40, plain_title,
                [](int64_t n) -> std::string {
                    if (n % 7 == 0) return "% a comment\r";
                    if (n % 11 == 0) return ">>\rstream\rdata\rendstream\rendobj\r99 0 obj\r<<\r";
                    if (n == 20) return ">>\r30 0 obj\r<<\r";
                    return "";
                })},
        // Values that run past the next header, closing there or not at all.
        {"an array that runs over the next object's header",
         region(30, plain_title, [](int64_t n) { return n == 12 ? "/A [ 1 2\r" : ""; })},
        {"an array that runs over the next object's header and closes after it",
         region(30, plain_title,
                [](int64_t n) {
                    return n == 12 ? "/A [ 1\r13 0 obj\r<<\r/Title (U)\r/B [ 2 ] ]\r" : "";
                })},
        {"a string that runs to the end",
         region(30, plain_title, [](int64_t n) { return n == 12 ? "/A (runs\r" : ""; })},
        {"an item with no endobj at the region's end",
         region(30, plain_title, no_extra).substr(0, region(30, plain_title, no_extra).size() - 8)},
        {"a region that does not close",
         region(
             30, plain_title, [](int64_t n) { return n == 33 ? "/Next 90 0 R\r" : ""; }, "xref\r")},
    };
}

TEST(region_read_ahead, reads_as_the_region_read_alone_wherever_the_chunks_cut) {
    for (const region_case& c : region_cases()) {
        for (int64_t chunk : {16, 61, 200, 1000}) {
            for (size_t threads : {1u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk) + " on " +
                             std::to_string(threads));
                EXPECT_EQ(region_reads_differ(c.text, 0, chunk, threads), "");
            }
        }
    }
}

// The mechanism itself: after the root, the objects come from the threads,
// and a place where no object was read from gives none.
TEST(region_read_ahead, gives_the_objects_read_at_their_headers) {
    std::string text = region(50, plain_title, [](int64_t) { return "/F 2\r"; });
    region_read_ahead ahead;
    start_read_ahead(text, 0, region_reading{128, 2}, &ahead);
    message_log log;
    span_run keys;
    EXPECT_EQ(take_read_ahead(&ahead, 0, &log, &keys), nullptr);  // the root is the reader's own
    size_t taken = 0;
    for (int64_t n = 4; n < 54; ++n) {
        int64_t pos = static_cast<int64_t>(text.find("\r" + std::to_string(n) + " 0 obj")) + 1;
        const region_object* object = take_read_ahead(&ahead, pos, &log, &keys);
        if (!object) continue;
        ++taken;
        EXPECT_EQ(object->item.object_number, n);
        EXPECT_EQ(object->record.object.start, pos);
        ASSERT_EQ(keys.size(), 1u);  // /F, which no rule captures
        EXPECT_EQ(text.substr(static_cast<size_t>(keys.begin()->start), 4), "/F 2");
    }
    // Only an object whose chunk begins inside it, or just at its header, is left.
    EXPECT_GE(taken, 40u);
    EXPECT_EQ(take_read_ahead(&ahead, static_cast<int64_t>(text.size()) - 3, &log, &keys), nullptr);
}

}  // namespace
