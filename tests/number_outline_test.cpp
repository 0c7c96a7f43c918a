/*
 * Checks number_outline on small outlines: the numbers given, the counts to be written, and how
 * the walk ends on odd links. Trees are either written as nested nodes, which add_nodes turns into
 * linked records, or linked by hand where the shape is not a tree. Record 0 is the root and
 * carries no number. Results are looked up by record index, so the tests depend on the order in
 * which records are added.
 */
#include "numbering/number_outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct node {
    std::string name;
    std::vector<node> kids;
};

// Records for the tree, linked directly: index 0 is the root.
void add_nodes(const std::vector<node>& nodes, outline_model* model,
               std::vector<std::string>* names, int32_t* first) {
    // Stays -1 until a sibling has been added, which tells the first node, reported through first,
    // from later ones, linked from the node before. With no nodes, first is left untouched, so the
    // caller has to set it to -1 beforehand.
    int32_t previous = -1;
    for (const node& n : nodes) {
        // Items and names grow together, so one index serves both. A node is added before its
        // kids, which puts the records in tree order.
        auto index = static_cast<int32_t>(model->items.size());
        model->items.emplace_back();
        names->push_back(n.name);
        // The title as bytes of the model's own, for the patterns to match.
        outline_item& item = model->items.back();
        item.title = title_form::bytes;
        // Taken before the name is appended, so it is the offset of the title's first byte: T1
        // followed by C1 gives starts 0 and 2.
        item.title_start = static_cast<uint32_t>(model->title_store.size());
        item.title_length = static_cast<uint32_t>(n.name.size());
        model->title_store += n.name;
        if (previous < 0) {
            *first = index;
        } else {
            model->items[static_cast<size_t>(previous)].next_sibling = index;
        }
        // Adding the kids can reallocate items and leave the reference above dangling, so the link
        // is received in a local and stored through the index afterwards. A leaf keeps -1.
        int32_t child = -1;
        add_nodes(n.kids, model, names, &child);
        model->items[static_cast<size_t>(index)].first_child = child;
        previous = index;
    }
}

// The titles in tree order, numbered as the run would number them.
std::string numbered(const std::vector<node>& tree, const numbering_rules& rules) {
    outline_model list;
    list.items.emplace_back();
    std::vector<std::string> names = {"root"};
    int32_t first = -1;
    add_nodes(tree, &list, &names, &first);
    list.items[0].first_child = first;
    numbering result;
    message_log log;
    EXPECT_EQ(number_outline(list, rules, &result, &log), run_status::ok);
    std::string out;
    // Starts at 1 to pass over the root. An item with an empty number shows its bare name, so the
    // expected strings also pin down what must stay unnumbered.
    for (size_t i = 1; i < names.size(); ++i) {
        if (i > 1) out += ", ";
        out += number_of(result, i).empty() ? names[i]
                                            : std::string(number_of(result, i)) + " " + names[i];
    }
    return out;
}

std::string numbered(const std::vector<node>& tree, int32_t skip, int32_t last_decimal) {
    numbering_rules rules;
    rules.skip_count = skip;
    rules.last_decimal = last_decimal;
    return numbered(tree, rules);
}

std::vector<node> flat(int count) {
    std::vector<node> nodes;
    for (int i = 1; i <= count; ++i) nodes.push_back({"S" + std::to_string(i), {}});
    return nodes;
}

// The skip counts items in tree order, children included. A skipped parent still lends its place
// to a numbered child: with skip 2, Contents and E1 stay bare, yet E2 is 1.2 and S1 is 2. Two
// skipped leaves at the top use up no number, and S1 is 1.
TEST(number_outline, numbers_skips_and_annexes) {
    struct row {
        const char* name;
        int32_t skip;
        int32_t last_decimal;
        std::vector<node> tree;
        std::string expected;
    };
    // With 1 as the last decimal, S1 is 1 and letters follow: X1 is A and X25 is Y. X26 and X27
    // are expected without a number.
    std::vector<node> s1_and_27 = {{"S1", {}}};
    for (int i = 1; i <= 27; ++i) s1_and_27.push_back({"X" + std::to_string(i), {}});
    std::string s1_expected = "1 S1";
    for (int i = 1; i <= 27; ++i) {
        s1_expected += ", " +
                       (i <= 25 ? std::string(1, static_cast<char>('A' + i - 1)) + " " : "") + "X" +
                       std::to_string(i);
    }
    std::string thirty;
    for (int i = 1; i <= 30; ++i)
        thirty += (i > 1 ? ", " : "") + std::to_string(i) + " S" + std::to_string(i);
    // clang-format off
    const row rows[] = {
        {"nested", 0, 9999,
         {{"T1", {{"C1", {}}, {"C2", {{"G1", {}}}}}}, {"T2", {}}, {"T3", {}}},
         "1 T1, 1.1 C1, 1.2 C2, 1.2.1 G1, 2 T2, 3 T3"},
        {"skip two leaves", 2, 9999, {{"Cover", {}}, {"Contents", {}}, {"S1", {}}, {"S2", {}}},
         "Cover, Contents, 1 S1, 2 S2"},
        {"skip one with children", 1, 9999, {{"Contents", {{"E1", {}}, {"E2", {}}}}, {"S1", {}}},
         "Contents, 1.1 E1, 1.2 E2, 2 S1"},
        {"annexes after 2", 0, 2, {{"S1", {}}, {"S2", {}}, {"X1", {{"Y1", {}}}}, {"X2", {}}},
         "1 S1, 2 S2, A X1, A.1 Y1, B X2"},
        {"no annexes", 0, 9999, flat(30), thirty},
        {"letters stop at Z", 0, 1, s1_and_27, s1_expected},
        {"skip three with children", 3, 9999, {{"Contents", {{"E1", {}}, {"E2", {}}, {"E3", {}}}}, {"S1", {}}},
         "Contents, E1, E2, 1.3 E3, 2 S1"},
        {"skip two with children", 2, 9999, {{"Contents", {{"E1", {}}, {"E2", {}}}}, {"S1", {}}, {"S2", {}}},
         "Contents, E1, 1.2 E2, 2 S1, 3 S2"},
        {"1.2.9 then 1.2.10", 0, 9999, {{"T", {{"U", {}}, {"V", flat(10)}}}},
         "1 T, 1.1 U, 1.2 V, 1.2.1 S1, 1.2.2 S2, 1.2.3 S3, 1.2.4 S4, 1.2.5 S5, 1.2.6 S6, 1.2.7 S7, "
         "1.2.8 S8, 1.2.9 S9, 1.2.10 S10"},
        {"negative skip numbers all", -5, 9999, flat(2), "1 S1, 2 S2"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(numbered(r.tree, r.skip, r.last_decimal), r.expected);
    }
}

// Numbering from a lower level: the levels above keep their titles, and the
// first numbered level runs on through them, with the skip, the annexes, the
// start and the depth counted from it.
TEST(number_outline, from_a_lower_level) {
    // In the parts tree numbered from level 2, Ch A and Ch B are 1 and 2, and Ch C under the next
    // part goes on with 3. A depth of 2 numbers A1 as 1.1 but leaves A1a bare, while 0 sets no
    // limit. An unnumbered title matches without regard to case, takes its whole subtree with it
    // and uses up no number: without Part II, Ch D is 3.
    struct row {
        const char* name;
        const std::vector<node>* tree;
        int32_t from_level;
        int32_t skip;
        int32_t last_decimal;
        int32_t depth;
        int64_t start;
        std::vector<std::string> unnumbered;
        std::string expected;
    };
    const std::vector<node> book = {
        {"Book", {{"Preface", {}}, {"Intro", {{"Aim", {}}}}, {"Method", {}}, {"Data", {}}}}};
    const std::vector<node> parts = {
        {"Part I", {{"Ch A", {{"A1", {{"A1a", {}}}}, {"A2", {}}}}, {"Ch B", {}}}},
        {"Part II", {{"Ch C", {{"C1", {}}}}}},
        {"Interlude", {}},
        {"Part III", {{"Ch D", {}}, {"Ch E", {}}}},
    };
    const std::vector<node> volumes = {
        {"Volume", {{"Part I", {{"Ch A", {{"A1", {}}}}}}, {"Part II", {{"Ch B", {}}}}}}};
    // The first row compares an explicit level 1 with the default rules, so its expectation is
    // computed by the other overload instead of being written out.
    const int32_t none = no_annexes_last_decimal;
    // clang-format off
    const row rows[] = {
        {"level 1 as without", &book, 1, 0, none, 0, 1, {}, numbered(book, 0, none)},
        {"a title at the top", &book, 2, 0, none, 0, 1, {},
         "Book, 1 Preface, 2 Intro, 2.1 Aim, 3 Method, 4 Data"},
        {"a title, its first child skipped", &book, 2, 1, none, 0, 1, {},
         "Book, Preface, 1 Intro, 1.1 Aim, 2 Method, 3 Data"},
        {"chapters on across parts", &parts, 2, 0, none, 0, 1, {},
         "Part I, 1 Ch A, 1.1 A1, 1.1.1 A1a, 1.2 A2, 2 Ch B, Part II, 3 Ch C, 3.1 C1, "
         "Interlude, Part III, 4 Ch D, 5 Ch E"},
        {"the skip counts chapters and below", &parts, 2, 2, none, 0, 1, {},
         "Part I, Ch A, A1, 1.1.1 A1a, 1.2 A2, 2 Ch B, Part II, 3 Ch C, 3.1 C1, "
         "Interlude, Part III, 4 Ch D, 5 Ch E"},
        {"annexes after chapter 3", &parts, 2, 0, 3, 0, 1, {},
         "Part I, 1 Ch A, 1.1 A1, 1.1.1 A1a, 1.2 A2, 2 Ch B, Part II, 3 Ch C, 3.1 C1, "
         "Interlude, Part III, A Ch D, B Ch E"},
        {"the depth counts from the chapters", &parts, 2, 0, none, 2, 1, {},
         "Part I, 1 Ch A, 1.1 A1, A1a, 1.2 A2, 2 Ch B, Part II, 3 Ch C, 3.1 C1, "
         "Interlude, Part III, 4 Ch D, 5 Ch E"},
        {"starting at 0", &parts, 2, 0, none, 1, 0, {},
         "Part I, 0 Ch A, A1, A1a, A2, 1 Ch B, Part II, 2 Ch C, C1, Interlude, Part III, "
         "3 Ch D, 4 Ch E"},
        {"a part passed over with its chapters", &parts, 2, 0, none, 0, 1, {"part ii"},
         "Part I, 1 Ch A, 1.1 A1, 1.1.1 A1a, 1.2 A2, 2 Ch B, Part II, Ch C, C1, "
         "Interlude, Part III, 3 Ch D, 4 Ch E"},
        {"a chapter passed over", &parts, 2, 0, none, 0, 1, {"ch a"},
         "Part I, Ch A, A1, A1a, A2, 1 Ch B, Part II, 2 Ch C, 2.1 C1, "
         "Interlude, Part III, 3 Ch D, 4 Ch E"},
        {"level 3 on through two levels", &volumes, 3, 0, none, 0, 1, {},
         "Volume, Part I, 1 Ch A, 1.1 A1, Part II, 2 Ch B"},
        {"below the deepest level", &volumes, 5, 0, none, 0, 1, {}, "Volume, Part I, Ch A, A1, Part II, Ch B"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Made afresh for each row, so no setting carries over to the next.
        numbering_rules rules;
        rules.from_level = r.from_level;
        rules.skip_count = r.skip;
        rules.last_decimal = r.last_decimal;
        rules.depth = r.depth;
        rules.start = r.start;
        rules.unnumbered = r.unnumbered;
        EXPECT_EQ(numbered(*r.tree, rules), r.expected);
    }
}

// A lone root keeps the default first_child, which stands for no child. The run must report its
// own status and log exactly this one line.
TEST(number_outline, root_without_first_item_ends_the_run) {
    outline_model list;
    list.items.emplace_back();
    numbering result;
    message_log log;
    EXPECT_EQ(number_outline(list, {}, &result, &log), run_status::no_first_item);
    EXPECT_EQ(log.text, "index builder called with null pointer! ptr=0 prefix=1\n");
}

// The counts the writers are given, by rule: root, A (open, one child B
// with a child C), B, C, and D (childless, with a stale count), as read
// 4, 2, 1, 0, 3.
TEST(number_outline, written_counts_by_rule) {
    outline_model list;
    list.items.resize(5);
    list.items[0].first_child = 1;
    list.items[1].first_child = 2;
    list.items[1].next_sibling = 4;
    list.items[2].first_child = 3;
    const int32_t read[] = {4, 2, 1, 0, 3};
    for (size_t i = 0; i < 5; ++i) list.items[i].count = read[i];
    struct row {
        const char* name;
        bool close_all;
        close_rule closing;
        int32_t open_level;
        std::vector<int64_t> expected;
    };
    // A positive count is the number of items shown below an open item, a negative one the number
    // a closed item would show. With everything closed, the root shows A and D, so 2, and A and B
    // hold back one child each, so -1. With level 1 open, A, B and D are in view, so the root has
    // 3 and A has 1, while B stays closed at -1. D's stale 3 becomes 0 in that row alone.
    const row rows[] = {
        {"kept", false, close_rule::standard, -1, {4, 2, 1, 0, 3}},
        {"closed, the standard's rule", true, close_rule::standard, -1, {2, -1, -1, 0, 3}},
        {"closed, the counts as read negated",
         true,
         close_rule::negate_as_read,
         -1,
         {-4, -2, -1, 0, -3}},
        {"open level 1", false, close_rule::standard, 1, {3, 1, -1, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        numbering_rules rules;
        rules.close_all = r.close_all;
        rules.closing = r.closing;
        rules.open_level = r.open_level;
        numbering result;
        message_log log;
        ASSERT_EQ(number_outline(list, rules, &result, &log), run_status::ok);
        std::vector<int64_t> written;
        // The count as read is passed in because some rules build on it: it comes back unchanged
        // in the first row and negated in the third.
        for (size_t i = 0; i < 5; ++i)
            written.push_back(written_count(result, i, item_count(list, list.items[i])));
        EXPECT_EQ(written, r.expected);
    }
}

// Cycles and shared children are numbered once; deep trees do not recurse.
TEST(number_outline, cycles_shared_children_and_deep_chains) {
    // Item 1 is numbered 1 and its child 2 is 1.1; the link from 2 back to 1 ends that level. Item
    // 3 gets 2, and its links to 2 and to itself lead to items already visited, so they add
    // nothing.
    outline_model list;
    list.items.resize(4);
    list.items[0].first_child = 1;
    list.items[1].first_child = 2;
    list.items[1].next_sibling = 3;
    list.items[2].next_sibling = 1;  // back to its parent
    list.items[3].first_child = 2;   // shares a child
    list.items[3].next_sibling = 3;  // itself
    numbering result;
    message_log log;
    ASSERT_EQ(number_outline(list, {}, &result, &log), run_status::ok);
    EXPECT_EQ(number_of(result, 1), "1");
    EXPECT_EQ(number_of(result, 2), "1.1");
    EXPECT_EQ(number_of(result, 3), "2");
    // Item 2 is the one item at level 2, so it alone is numbered. The result object is used again,
    // so a run must replace what the run before left in it.
    numbering_rules from_two;
    from_two.from_level = 2;
    ASSERT_EQ(number_outline(list, from_two, &result, &log), run_status::ok);
    EXPECT_EQ(result.numbered, 1);
    EXPECT_EQ(number_of(result, 2), "1");

    // A link back to the root ends the walk there, for the numbers, the
    // counts and the listing's order alike.
    outline_model to_root;
    to_root.items.resize(3);
    to_root.items[0].first_child = 1;
    to_root.items[1].first_child = 0;
    to_root.items[1].next_sibling = 2;
    // An open level makes the run work out counts. Item 1's child link leads to the root and
    // counts for nothing, which leaves it at 0 and the root at 2.
    numbering_rules open_one;
    open_one.open_level = 1;
    ASSERT_EQ(number_outline(to_root, open_one, &result, &log), run_status::ok);
    EXPECT_EQ(number_of(result, 1), "1");
    EXPECT_EQ(number_of(result, 2), "2");
    EXPECT_EQ(result.counts, (std::vector<int64_t>{2, 0, 0}));
    std::vector<tree_place> order = tree_order(to_root);
    ASSERT_EQ(order.size(), 2U);
    EXPECT_EQ(order[0].index, 1);
    EXPECT_EQ(order[1].index, 2);
    EXPECT_EQ(order[1].depth, 1);

    // One chain of 200000 items below the root, deep enough that a walk calling itself for each
    // level could exhaust the stack. The last item keeps the default of no child.
    outline_model chain;
    const int depth = 200000;
    chain.items.resize(depth + 1);
    for (int i = 0; i < depth; ++i) chain.items[static_cast<size_t>(i)].first_child = i + 1;
    numbering_rules skip_all;
    skip_all.skip_count = depth;
    ASSERT_EQ(number_outline(chain, skip_all, &result, &log), run_status::ok);
    EXPECT_TRUE(number_of(result, depth).empty());
    // Skipped items must still be marked as reached, though they have no number.
    EXPECT_TRUE(result.reached[depth]);

    // Numbers longer than the length kept beside their start are read whole.
    numbering_rules skip_most;
    // Leaves the last two items to be numbered. The deepest number has 200000 parts, 399999
    // characters in all, and its parent's is the same without the final ".1". The item above those
    // two is the last one skipped and stays empty.
    skip_most.skip_count = depth - 2;
    ASSERT_EQ(number_outline(chain, skip_most, &result, &log), run_status::ok);
    std::string deepest = "1";
    for (int i = 1; i < depth; ++i) deepest += ".1";
    EXPECT_EQ(number_of(result, depth), deepest);
    EXPECT_EQ(number_of(result, depth - 1), deepest.substr(0, deepest.size() - 2));
    EXPECT_TRUE(number_of(result, depth - 2).empty());
}

}  // namespace
