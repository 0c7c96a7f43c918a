// The subsections of an appended cross-reference section: its rows' object
// numbers in runs of consecutive numbers, as both update writers list them
// (a table's subsection lines, a stream's /Index).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct number_run {
    int64_t first = 0;
    int64_t count = 0;
};

// Adds `number`, higher than any added before, to `*runs`: one more in the
// last run where it follows on from it, else a run of its own.
void add_to_runs(int64_t number, std::vector<number_run>* runs);

// The runs of `rows` (in number order, each with a `number`): each writer
// keeps rows of its own shape.
template <typename row_type>
std::vector<number_run> number_runs(const std::vector<row_type>& rows) {
    std::vector<number_run> runs;
    for (const row_type& row : rows) add_to_runs(row.number, &runs);
    return runs;
}

// The runs as a stream's /Index holds them: "first count " each.
std::string index_text(const std::vector<number_run>& runs);
