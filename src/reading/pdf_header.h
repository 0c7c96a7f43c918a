// The file's header, "%PDF-1.7": where it stands and the version it gives.
#pragma once

#include <cstdint>
#include <string_view>

// Where the header starts, or -1 when there is none where readers look.
int64_t find_header(std::string_view image);

// Where the header starts; 0 when there is none (offsets then count from
// the file's first byte).
int64_t header_offset(std::string_view image);

// True when `version` ("1.7", a header's after "%PDF-" or a catalog's
// /Version name without its slash) is 1.5 or later: the versions that allow
// cross-reference streams and object streams. Read as digits, a point and
// digits; what follows them is not read.
bool version_at_least_1_5(std::string_view version);
