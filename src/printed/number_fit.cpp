#include "printed/number_fit.h"

#include <algorithm>
#include <array>

namespace {

struct reading {
    number_kind kind = number_kind::none;
    const std::vector<int64_t>* parts = nullptr;
};

reading roman_reading(const fit_entry& e) { return {e.kind, &e.parts}; }
reading letter_reading(const fit_entry& e) { return {number_kind::letter, &e.letter_parts}; }

bool begins_with(const reading& child, const reading& parent) {
    return child.kind == parent.kind && child.parts->size() > parent.parts->size() &&
           std::equal(parent.parts->begin(), parent.parts->end(), child.parts->begin());
}

// Whether the reading passes its parent: a number of two or more parts must
// begin with the parent's, where it has one. A number of one part is checked
// against its siblings only, except that where some of them begin with the
// parent's number (3.1, 3.2 below 3), one part of that kind is a list item's,
// a figure's or a page's.
bool passes_parent(const reading& r, const reading* parent, bool extended) {
    if (parent == nullptr) return true;
    if (r.parts->size() >= 2) return begins_with(r, *parent);
    return !(extended && r.kind == parent->kind);
}

bool extends_parent(const fit_entry& e, const reading* parent) {
    if (parent == nullptr || !e.has_number || e.parts.empty()) return false;
    return begins_with(roman_reading(e), *parent) ||
           (e.letter_or_roman && begins_with(letter_reading(e), *parent));
}

// The members of the longest strictly rising run (lexicographic over the
// parts) of the readings given, by patience sorting: n log n.
std::vector<bool> longest_rising(const std::vector<const std::vector<int64_t>*>& values) {
    std::vector<size_t> tails;  // index of the smallest tail of each run length
    std::vector<size_t> before(values.size(), SIZE_MAX);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&](size_t t, size_t) { return *values[t] < *values[i]; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    std::vector<bool> kept(values.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i])
        kept[i] = true;
    return kept;
}

constexpr std::array<number_kind, 3> kinds = {number_kind::decimal, number_kind::letter,
                                              number_kind::roman};

// Keeps the longest rising run of each kind among the siblings, each with the
// reading chosen for it (as_letter), and marks the rest as not fitting.
void keep_rising(const std::vector<size_t>& siblings, const std::vector<fit_entry>& entries,
                 const std::vector<bool>& as_letter, std::vector<fit_outcome>& out) {
    for (const number_kind kind : kinds) {
        std::vector<size_t> members;
        std::vector<const std::vector<int64_t>*> values;
        for (const size_t i : siblings) {
            const reading r = as_letter[i] ? letter_reading(entries[i]) : roman_reading(entries[i]);
            if (r.kind != kind) continue;
            members.push_back(i);
            values.push_back(r.parts);
        }
        const std::vector<bool> kept = longest_rising(values);
        for (size_t m = 0; m < members.size(); ++m) {
            const bool letter = as_letter[members[m]];
            out[members[m]] = !kept[m] ? fit_outcome::did_not_fit
                              : letter ? fit_outcome::kept_as_letter
                                       : fit_outcome::kept;
        }
    }
}

// For each letter-or-roman among the siblings, the reading that fits them:
// the one in whose kind's longest run it stands, and where it stands in both
// or neither, the kind whose run holds more numbers that read only one way.
void choose_readings(const std::vector<size_t>& siblings, const std::vector<fit_entry>& entries,
                     std::vector<bool>& as_letter) {
    std::array<std::vector<bool>, 2> in_run;  // letter, roman
    std::array<size_t, 2> plain_count = {0, 0};
    for (size_t k = 0; k < 2; ++k) {
        const number_kind kind = k == 0 ? number_kind::letter : number_kind::roman;
        std::vector<size_t> members;
        std::vector<const std::vector<int64_t>*> values;
        for (const size_t i : siblings) {
            const fit_entry& e = entries[i];
            const reading r = k == 0 && e.letter_or_roman ? letter_reading(e) : roman_reading(e);
            if (r.kind != kind) continue;
            members.push_back(i);
            values.push_back(r.parts);
        }
        const std::vector<bool> kept = longest_rising(values);
        in_run[k].assign(entries.size(), false);
        for (size_t m = 0; m < members.size(); ++m) {
            in_run[k][members[m]] = kept[m];
            if (kept[m] && !entries[members[m]].letter_or_roman) ++plain_count[k];
        }
    }
    for (const size_t i : siblings) {
        if (!entries[i].letter_or_roman) continue;
        const bool letter = in_run[0][i], roman = in_run[1][i];
        if (letter != roman) {
            as_letter[i] = letter;
        } else if (plain_count[0] != plain_count[1]) {
            as_letter[i] = plain_count[0] > plain_count[1];
        } else {
            // Nothing to tell them apart: a C alone is an appendix's, an I, V
            // or X alone a part's.
            as_letter[i] = entries[i].letter_parts.front() == 3;
        }
    }
}

}  // namespace

std::vector<fit_outcome> fit_numbers(const std::vector<fit_entry>& entries) {
    const size_t n = entries.size();
    std::vector<fit_outcome> out(n, fit_outcome::no_number);
    // Children by parent; a parent index not before its child stands for top level.
    std::vector<std::vector<size_t>> children(n + 1);
    for (size_t i = 0; i < n; ++i) {
        const int32_t p = entries[i].parent;
        const bool valid = p >= 0 && static_cast<size_t>(p) < i;
        children[valid ? static_cast<size_t>(p) + 1 : 0].push_back(i);
    }
    std::vector<bool> as_letter(n, false);
    // Each sibling group after its parent's, so that the parent's outcome is known.
    for (size_t g = 0; g <= n; ++g) {
        const fit_entry* parent_entry = g == 0 ? nullptr : &entries[g - 1];
        reading parent_reading;
        const reading* parent = nullptr;
        if (parent_entry != nullptr &&
            (out[g - 1] == fit_outcome::kept || out[g - 1] == fit_outcome::kept_as_letter)) {
            parent_reading =
                as_letter[g - 1] ? letter_reading(*parent_entry) : roman_reading(*parent_entry);
            parent = &parent_reading;
        }
        bool extended = false;
        for (const size_t i : children[g])
            extended = extended || extends_parent(entries[i], parent);
        std::vector<size_t> siblings;
        for (const size_t i : children[g]) {
            const fit_entry& e = entries[i];
            if (!e.has_number || e.kind == number_kind::none || e.parts.empty()) continue;
            const bool roman_ok = passes_parent(roman_reading(e), parent, extended);
            const bool letter_ok =
                e.letter_or_roman && passes_parent(letter_reading(e), parent, extended);
            if (!roman_ok && !letter_ok) {
                out[i] = fit_outcome::did_not_fit;
                continue;
            }
            siblings.push_back(i);
        }
        choose_readings(siblings, entries, as_letter);
        // A reading its parent refuses is not taken, whatever its siblings say.
        for (const size_t i : siblings) {
            const fit_entry& e = entries[i];
            if (!e.letter_or_roman) continue;
            if (!passes_parent(roman_reading(e), parent, extended)) as_letter[i] = true;
            if (!passes_parent(letter_reading(e), parent, extended)) as_letter[i] = false;
        }
        keep_rising(siblings, entries, as_letter, out);
    }
    return out;
}
