/*
 * Groups ascending object numbers into runs: 4, 5, 6, 9 become {4, 3} and {9, 1}, which index_text
 * writes as "4 3 9 1 ".
 */
#include "appending/number_runs.h"

void add_to_runs(int64_t number, std::vector<number_run>* runs) {
    if (!runs->empty() && runs->back().first + runs->back().count == number) {
        ++runs->back().count;
        return;
    }
    runs->push_back({number, 1});
}

std::string index_text(const std::vector<number_run>& runs) {
    std::string text;
    for (const number_run& run : runs)
        text += std::to_string(run.first) + " " + std::to_string(run.count) + " ";
    return text;
}
