// Writing an output that is the whole input followed by new bytes (an
// appended update), with the input's bytes copied inside the kernel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/output_file.h"

// Writes the bytes of the file `source` (which must hold `image`) copied by
// copy_file_range, then `appended`; flushes and closes. Where the kernel
// cannot copy between these files, or `source` is no longer the file with
// this device and inode and length that `image` was read from, writes
// `image` from memory instead.
// False on any failure. (Measured on 512 MiB: 2.9 times cat against 3.7
// times for writing from the mapping, which the update path has not paged in.)
bool write_copied_output(output_file* file, const std::string& source, uint64_t device,
                         uint64_t inode, std::string_view image, std::string_view appended);
