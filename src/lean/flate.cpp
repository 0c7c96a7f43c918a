/*
 * Inflates and deflates whole buffers through zlib and takes PNG row filters off decoded data. The
 * three jobs share no state, and each reports failure by returning false. Inflating replaces what
 * the output string held, deflating appends to it, and the predictor works on its string in place.
 */
#include "lean/flate.h"

#include <zlib.h>

#include <cstdlib>
#include <vector>

bool inflate_bytes(std::string_view data, std::string* out, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // The first guess is four times the input plus 1024, so 1000 bytes start with 5024; a string
    // used again starts with the capacity it already has.
    out->resize(std::max<size_t>(out->capacity(), std::min(limit, data.size() * 4 + 1024)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    size_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (produced == out->size()) {
            // Leaving here keeps the result at Z_OK, so the call returns false.
            if (out->size() >= limit) break;
            out->resize(std::min(limit, out->size() * 2));
        }
        z.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
        // zlib counts in 32 bits, so a larger buffer is offered in windows of at most 1 GiB.
        z.avail_out = static_cast<uInt>(std::min<size_t>(out->size() - produced, 1u << 30));
        uInt before = z.avail_out;
        result = inflate(&z, Z_NO_FLUSH);
        produced += before - z.avail_out;
        // No progress with the input used up means a stream cut short, which ends as false; no
        // progress for want of room goes round again to grow the buffer.
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
        if (result == Z_BUF_ERROR && z.avail_out == 0) result = Z_OK;
    }
    inflateEnd(&z);
    out->resize(produced);
    return result == Z_STREAM_END;
}

bool deflate_bytes(std::string_view data, std::string* out, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    // Through a small buffer, so that nothing of the input's size is allocated.
    Bytef chunk[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // The whole input is present, so Z_FINISH is passed from the first call; Z_OK then means
        // that more output is waiting.
        result = deflate(&z, Z_FINISH);
        out->append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
    }
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// Ties go to left, then up. With left 10, up 20 and up_left 15, p is 15, the distances are 5, 5
// and 0, and 15 is returned.
static unsigned char paeth(int left, int up, int up_left) {
    int p = left + up - up_left;
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(pb <= pc ? up : up_left);
}

// Each row is a filter byte and then `columns` bytes, with one byte to a pixel, so "left" is the
// byte just before. The data is replaced only when every row decodes.
bool undo_png_predictor(std::string* data, int64_t columns) {
    if (columns <= 0) return false;
    auto width = static_cast<size_t>(columns);
    size_t row = width + 1;
    if (data->size() % row != 0) return false;
    // The row above the first counts as zeros.
    std::vector<unsigned char> previous(width, 0);
    std::string out;
    out.reserve(data->size() / row * width);
    for (size_t at = 0; at < data->size(); at += row) {
        auto filter = static_cast<unsigned char>((*data)[at]);
        for (size_t i = 0; i < width; ++i) {
            int x = static_cast<unsigned char>((*data)[at + 1 + i]);
            int left = i > 0 ? static_cast<unsigned char>(out[out.size() - 1]) : 0;
            int up = previous[i];
            int up_left = i > 0 ? previous[i - 1] : 0;
            int value = 0;
            switch (filter) {
                case 0: value = x; break;
                case 1: value = x + left; break;
                case 2: value = x + up; break;
                // Added as ints before halving, so 200 and 100 give 150 rather than a wrapped sum.
                case 3: value = x + (left + up) / 2; break;
                case 4: value = x + paeth(left, up, up_left); break;
                default: return false;
            }
            out += static_cast<char>(value & 0xFF);
        }
        for (size_t i = 0; i < width; ++i)
            previous[i] = static_cast<unsigned char>(out[out.size() - width + i]);
    }
    *data = std::move(out);
    return true;
}
