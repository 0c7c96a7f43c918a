// An independent reader's view of a file, through qpdf: whether it opens
// clean, and the outline it finds.
#pragma once

#include <string>
#include <vector>

// The problems `qpdf --check` reports, one per line without the file's name.
// Hint-table warnings are left out when `ignore_hints`: the tool leaves /H as
// it stands, so a linearized file's hint tables may no longer match.
std::vector<std::string> qpdf_problems(const std::string& path, bool ignore_hints);

// One bookmark as an independent reader reads it back; named apart from
// the tool's own outline_item, which the same test program links.
struct read_back_item {
    std::string title;  // UTF-8
    bool open = true;
    bool has_dest = false;
    std::vector<read_back_item> kids;
};

// The outline as qpdf reads it; false when qpdf fails.
bool read_outline(const std::string& path, std::vector<read_back_item>* items,
                  const std::string& password = "");

// A compact text of the tree: titles joined by "; ", kids in [ ] when open
// and in { } when closed. Leaves without a destination are marked "!".
std::string outline_summary(const std::vector<read_back_item>& items);

// The outline summary of the file at `path`, or "(unreadable)" when qpdf fails.
std::string summary_of_file(const std::string& path);

// The /Count of every outline item as qpdf reads them, as "title=count"
// joined by "; " in tree order, the root's first as "root=count"; an absent
// /Count reads as 0. Empty when qpdf fails.
std::string outline_counts(const std::string& path);
