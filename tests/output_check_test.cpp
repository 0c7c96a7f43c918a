#include "output/output_check.h"

#include <gtest/gtest.h>

#include "front/in_place_job.h"
#include "pdf_builder.h"

namespace {

const std::vector<fixture_bookmark> outline = {{lit("Alpha"), {{lit("Alpha one"), {}}}},
                                               {lit("Beta"), {}}};

struct checked {
    run_status status = run_status::ok;
    std::string messages;
};

struct assembled {
    in_place_job job;
    output_plan plan;
    std::string output;
};

void assemble(const std::string& image, assembled* a) {
    message_log log;
    ASSERT_EQ(prepare_in_place(image, run_settings{}, &a->job, &log), run_status::ok) << log.text;
    ASSERT_EQ(assemble_in_place(image, &a->job, &a->plan, &log), run_status::ok) << log.text;
    a->output = plan_to_string(a->plan, image);
}

checked check(const std::string& image, const assembled& a, const output_plan& plan) {
    message_log log;
    checked c;
    c.status = check_output(image, a.job.map, a.job.chain, plan, &log);
    c.messages = log.text;
    return c;
}

output_plan whole(const std::string& bytes) {
    output_plan plan;
    plan_bytes(&plan, bytes);
    return plan;
}

// The same bytes in pieces of `size`, so that sections and headers span pieces.
output_plan in_pieces(const std::string& bytes, size_t size) {
    output_plan plan;
    for (size_t at = 0; at < bytes.size(); at += size) plan_bytes(&plan, bytes.substr(at, size));
    return plan;
}

// `text` with the first in-use entry pointing one byte past its object.
std::string entry_one_off(std::string text) {
    size_t digit = text.find(" 00000 n") - 1;
    text[digit] = text[digit] == '9' ? '0' : static_cast<char>(text[digit] + 1);
    return text;
}

// `text` with the number after `key` one more (same width when it does not end in 9).
std::string number_plus_one(std::string text, const std::string& key, bool last) {
    size_t at = (last ? text.rfind(key) : text.find(key)) + key.size();
    size_t end = text.find_first_not_of("0123456789", at);
    text.replace(at, end - at, std::to_string(std::stoll(text.substr(at, end - at)) + 1));
    return text;
}

TEST(output_check, reads_the_output_back_against_the_input) {
    outline_fixture_options linear;
    linear.file.linearized = true;
    for (const std::string& image :
         {build_outline_pdf(outline), build_outline_pdf(outline, linear)}) {
        assembled a;
        assemble(image, &a);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(a.job.chain.links.empty());
        struct row {
            const char* name;
            output_plan plan;
            std::string error;  // "" when the output reads back
        };
        const std::string prefix = "Error - the output would not read back: ";
        const row rows[] = {
            {"the tool's own plan", a.plan, ""},
            {"the same bytes in pieces of 7", in_pieces(a.output, 7), ""},
            {"an entry at the wrong bytes", whole(entry_one_off(a.output)),
             prefix + "a cross-reference entry misses its object"},
            {"startxref one byte off", whole(number_plus_one(a.output, "startxref\r", true)),
             prefix + "startxref or /Prev names no cross-reference section"},
            {"a later startxref", whole(a.output + "startxref\r0\r%%EOF\r"),
             prefix + "the last startxref moved"},
            {"one byte more", whole(a.output + "\r"), prefix + "the last startxref moved"},
            {"/L one more",
             whole(a.job.map.linearized ? number_plus_one(a.output, "/L ", false) : a.output),
             a.job.map.linearized ? prefix + "the linearized /L no longer matches" : ""},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (a.job.map.linearized ? ", linearized" : ""));
            checked c = check(image, a, r.plan);
            EXPECT_EQ(c.status, r.error.empty() ? run_status::ok : run_status::refused);
            EXPECT_EQ(c.messages.substr(0, r.error.size()), r.error) << c.messages;
        }
    }
}

// The startxref that ends an earlier revision names its section in the
// output as in the input, even where the line pass does not see it.
TEST(output_check, every_revisions_startxref_names_its_section) {
    std::string image = append_update(
        build_outline_pdf(outline), {{50, 0, lines({"<< ", "/Producer (update) ", ">> "})}}, 1, 51);
    image.replace(image.find(">>\rstartxref"), 12, ">>\x17startxref");
    assembled a;
    assemble(image, &a);
    if (HasFatalFailure()) return;
    ASSERT_EQ(a.job.chain.links.size(), 2u);
    EXPECT_EQ(a.job.chain.links[1].startxref, offset_of(image, "startxref"));
    EXPECT_EQ(check(image, a, a.plan).status, run_status::ok);
    // The first revision's startxref as the input has it: its section has moved on.
    size_t at = a.output.find("startxref\r") + 10;
    size_t in_at = image.find("startxref\r") + 10;
    std::string stale = a.output;
    stale.replace(at, stale.find('\r', at) - at,
                  image.substr(in_at, image.find('\r', in_at) - in_at));
    ASSERT_NE(stale, a.output);
    checked c = check(image, a, whole(stale));
    EXPECT_EQ(c.status, run_status::refused);
    EXPECT_EQ(c.messages,
              "Error - the output would not read back: a revision's startxref names another "
              "cross-reference section (offset " +
                  std::to_string(at - 10) + "); nothing was written\n");
}

// The bytes between a linearized file's /L and its end: 0 when /L is right.
long long past_length(const std::string& pdf) {
    size_t at = pdf.find("/L ");
    if (at == std::string::npos) return -1;
    return static_cast<long long>(pdf.size()) - std::stoll(pdf.substr(at + 3, 20));
}

// An input whose /L was already off (bytes after %%EOF) is not refused for
// it, and its /L stays as far from the end as it was.
TEST(output_check, an_input_already_off_stays_as_it_was) {
    outline_fixture_options linear;
    linear.file.linearized = true;
    std::string image = build_outline_pdf(outline, linear) + "\r\r\r";
    ASSERT_EQ(past_length(image), 3);
    in_place_memory_run run = run_in_place_in_memory(image, run_settings{});
    ASSERT_EQ(run.status, run_status::ok) << run.messages;
    EXPECT_NE(run.output.size(), image.size());
    EXPECT_EQ(past_length(run.output), 3);
}

// A table longer than the window the output is read through: the windows
// move along it, grow over a long comment, and a fault past the first is
// refused at its own offset.
TEST(output_check, a_long_table_is_read_a_window_at_a_time) {
    std::vector<fixture_bookmark> many;
    for (int i = 0; i < 4000; ++i) many.push_back({lit("Item " + std::to_string(i)), {}});
    std::string image = build_outline_pdf(many);
    size_t table = image.rfind("\rxref\r");
    size_t middle = image.find("\r\n", (table + image.size()) / 2) + 2;
    std::string commented =
        image.substr(0, middle) + "%" + std::string(200000, 'c') + "\r" + image.substr(middle);
    for (const std::string* input : {&image, &commented}) {
        SCOPED_TRACE(input == &image ? "plain" : "with a long comment");
        assembled a;
        assemble(*input, &a);
        if (HasFatalFailure()) return;
        size_t digit = a.output.rfind(" 00000 n") - 1;
        std::string off = a.output;
        off[digit] = off[digit] == '9' ? '0' : static_cast<char>(off[digit] + 1);
        const std::string misses =
            "Error - the output would not read back: a cross-reference "
            "entry misses its object (offset " +
            std::to_string(digit - 9) + "); nothing was written\n";
        struct row {
            const char* name;
            output_plan plan;
            std::string error;
        };
        const row rows[] = {
            {"the tool's own plan", a.plan, ""},
            {"the same bytes in pieces of 7", in_pieces(a.output, 7), ""},
            {"the last entry at the wrong bytes", whole(off), misses},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            checked c = check(*input, a, r.plan);
            EXPECT_EQ(c.status, r.error.empty() ? run_status::ok : run_status::refused);
            EXPECT_EQ(c.messages, r.error);
        }
    }
}

}  // namespace
