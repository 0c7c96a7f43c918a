// Two independent readers' views of an updated file, for the update path's
// tests: MuPDF's mutool and qpdf.
#pragma once

#include <string>
#include <vector>

// The outline as lines: a mark ('|' no kids, '-' open, '+' closed), two
// spaces per level, then the title in UTF-8. Empty when the reader fails.
// An encrypted file is opened with `password` where one is given.
std::vector<std::string> mutool_outline(const std::string& path, const std::string& password = "");
std::vector<std::string> qpdf_outline(const std::string& path, const std::string& password = "");

// The titles alone, in tree order, from such lines.
std::vector<std::string> titles_of(const std::vector<std::string>& outline);

// The problems `qpdf --check` reports (hint tables left out when asked).
std::vector<std::string> qpdf_check(const std::string& path, bool ignore_hints);

// Object `number` as qpdf shows it, decrypted, with /Title and /Count taken out.
std::string object_without_title_and_count(const std::string& path, long long number);

// The objects the update of the output at `path` lists anew (plain, or in
// its own object streams), but its object streams and section; the input
// was `input_size` bytes.
std::vector<long long> update_objects(const std::string& path, size_t input_size);

// The files the update path's tests number, made by qpdf from a fixture.
// `pdf` rewritten by qpdf with `args`; empty when qpdf fails (its warnings
// are taken: a damaged fixture is meant).
std::string converted(const std::string& pdf, const std::string& args);

// The file at `path` rewritten in place by qpdf with `args`; false when qpdf
// fails or warns.
bool convert_file(const std::string& path, const std::string& args);
