// Where the outline region ends when the outline is stored root first, with
// items numbered below the root, as some early desktop writers store it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_harness.h"
#include "numbered_run.h"
#include "pdf_builder.h"
#include "pdf_reader_check.h"

namespace {

// The root 10, then Alpha 4, Beta 5 (with Beta one 7) and Gamma 6.
std::vector<fixture_object> root_first_outline() {
    // Every item shares the opening keys and a /Dest to page object 2; `keys` adds the links that
    // place it in the tree. The closing ">> " goes in last, so `keys` must hold dictionary entries
    // only.
    auto item = [](int64_t number, const std::string& title, std::vector<std::string> keys) {
        std::vector<std::string> body = {"<< ", "/Title (" + title + ")", "/Dest [ 2 0 R /Fit ] "};
        body.insert(body.end(), keys.begin(), keys.end());
        body.push_back(">> ");
        return fixture_object{number, 0, lines(body)};
    };
    // The tests below pick objects by position, so this order matters: index 0 is the root, 1 to 4
    // are Alpha, Beta, Gamma and Beta one. The root's /Count 4 is the three top-level items plus
    // Beta one, which Beta's /Count 1 marks as shown.
    return {
        {10, 0,
         lines({"<< ", "/Count 4 ", "/Type /Outlines ", "/First 4 0 R ", "/Last 6 0 R ", ">> "})},
        item(4, "Alpha", {"/Parent 10 0 R ", "/Next 5 0 R "}),
        item(5, "Beta",
             {"/Parent 10 0 R ", "/Prev 4 0 R ", "/Next 6 0 R ", "/First 7 0 R ", "/Last 7 0 R ",
              "/Count 1 "}),
        item(6, "Gamma", {"/Parent 10 0 R ", "/Prev 5 0 R "}),
        item(7, "Beta one", {"/Parent 5 0 R "}),
    };
}

// /Outlines must name object 10, the root's number in root_first_outline().
const fixture_object catalog{
    1, 0, lines({"<< ", "/Type /Catalog ", "/Pages 3 0 R ", "/Outlines 10 0 R ", ">> "})};
const fixture_object page{2, 0,
                          lines({"<< ", "/Type /Page ", "/Parent 3 0 R ",
                                 "/MediaBox [ 0 0 612 792 ] ", "/Resources << >> ", ">> "})};
const fixture_object pages{3, 0,
                           lines({"<< ", "/Type /Pages ", "/Kids [ 2 0 R ] ", "/Count 1 ", ">> "})};

// Puts the catalog on one side or the other of the unbroken run of outline objects. With false the
// order is 10 4 5 6 7 1 2 3, with true it is 1 10 4 5 6 7 2 3.
std::string with_catalog(bool catalog_first) {
    std::vector<fixture_object> objects = root_first_outline();
    objects.insert(catalog_first ? objects.begin() : objects.end(), catalog);
    objects.push_back(page);
    objects.push_back(pages);
    return build_pdf(objects);
}

TEST(e2e_region_end, items_numbered_below_a_root_stored_first_are_numbered) {
    struct row {
        const char* name;
        bool catalog_first;
    };
    const row rows[] = {{"catalog after the outline", false}, {"catalog before it", true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbered_run result = number_file(with_catalog(r.catalog_first), "n\n0\n0\n");
        ASSERT_EQ(result.run.status, 0) << result.run.stdout_text;
        // Both sizes are made signed before the subtraction, so an output smaller than the input
        // would give a negative delta and not a huge unsigned one.
        long long delta = static_cast<long long>(read_file(result.output_path).size()) -
                          static_cast<long long>(result.input_bytes.size());
        // Entries of objects below the root inside the region are still
        // named by the diagnostic, and patched.
        EXPECT_EQ(result.run.stdout_text,
                  success_text("doc.num.pdf", delta) +
                      "error object range 4 vs 10\nerror object range 5 vs 10\n"
                      "error object range 6 vs 10\nerror object range 7 vs 10\n");
        // Beta one is stored after Gamma yet has to read as 2.1: the tree comes from the /First
        // and /Next links, not from the order of storage.
        std::string view = reader_view(result);
        EXPECT_EQ(view, "1 Alpha; 2 Beta [2.1 Beta one]; 3 Gamma");
    }
}

// Items stored apart from the root cannot be rewritten in place: an update
// numbers them.
TEST(e2e_region_end, items_below_the_root_stored_elsewhere_are_numbered_by_an_update) {
    std::vector<fixture_object> objects = root_first_outline();
    // Copied before the erase, which removes index 3. The catalog goes in front only afterwards,
    // since it shifts every index by one. The final order is 1 10 4 5 7 2 6 3, with page 2 between
    // Gamma and the other items.
    fixture_object gamma = objects[3];
    objects.erase(objects.begin() + 3);
    objects.insert(objects.begin(), catalog);
    objects.push_back(page);
    objects.push_back(gamma);  // after the page: not with the other outline objects
    objects.push_back(pages);
    std::string pdf = build_pdf(objects);
    numbered_run result = number_file(pdf, "n\n0\n0\n");
    // The refusal of the in-place rewrite must not reach the user when the update path then
    // numbers the file.
    EXPECT_EQ(result.run.stdout_text.find("Error - "), std::string::npos);
    EXPECT_NE(expect_appended(result), "");
}

TEST(e2e_region_end, a_root_first_below_the_root_and_stored_before_it_is_numbered_by_an_update) {
    std::vector<fixture_object> objects = root_first_outline();
    // The order becomes 1 4 5 6 7 10 2 3: the outline objects are still together, but the root's
    // /First points backwards, to an item stored ahead of it.
    std::vector<fixture_object> ordered = {catalog,    objects[1], objects[2], objects[3],
                                           objects[4], objects[0], page,       pages};
    std::string pdf = build_pdf(ordered);
    numbered_run result = number_file(pdf, "n\n0\n0\n");
    EXPECT_EQ(result.run.stdout_text.find("Error - "), std::string::npos);
    EXPECT_NE(expect_appended(result), "");
}

TEST(e2e_region_end, a_root_without_first_keeps_its_message) {
    // The root has neither /First nor /Last, so there is no item to start from. This ends with
    // status 1 and its own message, not with an appended update as in the two tests above.
    std::vector<fixture_object> objects = {
        catalog, {10, 0, lines({"<< ", "/Count 0 ", "/Type /Outlines ", ">> "})}, page, pages};
    numbered_run result = number_file(build_pdf(objects), "n\n0\n0\n");
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(last_line(result.run.stdout_text),
              "index builder called with null pointer! ptr=0 prefix=1\n");
}

}  // namespace
