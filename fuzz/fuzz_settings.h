// The settings the fuzz targets read from an input's first three bytes:
// close all (bit 0), the items left unnumbered, and the last decimal.
#pragma once

#include <cstdint>

#include "update/update_job.h"

inline update_settings fuzz_settings(const uint8_t* data) {
    update_settings settings;
    settings.rules.close_all = (data[0] & 1) != 0;
    settings.rules.skip_count = static_cast<int8_t>(data[1]);
    settings.rules.last_decimal = data[2] % 32 == 0 ? 9999 : data[2] % 32;
    return settings;
}
