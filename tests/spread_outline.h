// A big document as a writer of today lays it out: line feeds, one
// cross-reference table, an outline of three levels spread evenly (ten
// top-level items, about the square root of a tenth of the count under
// each, the rest below those), stored in tree order with rising numbers,
// every item with an explicit destination on one of the pages (a thousand
// unless told), spread evenly, each page drawing one small image. The same
// bytes on every run.
#pragma once

#include <cstdint>
#include <string>

std::string spread_outline_pdf(int64_t count, int64_t pages = 1000);
