/*
 * Inflates and deflates zlib streams and undoes PNG row filters, each on a whole buffer held in
 * memory. inflate_bytes overwrites its output and grows it as needed, while deflate_bytes appends,
 * so several streams can follow one another in one string. The only state kept between calls is
 * one compressor for each thread, replaced when the level changes. undo_png_predictor takes bytes
 * that are already inflated.
 */
#include "appending/flate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

bool inflate_bytes(std::string_view data, std::string* out, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // The first guess is four times the input plus 1024 bytes, or the capacity a reused string
    // already has. For 100 bytes of input that is 1424, doubled to 2848 if it fills and the limit
    // allows.
    out->resize(std::max<size_t>(out->capacity(), std::min(limit, data.size() * 4 + 1024)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    size_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (produced == out->size()) {
            // A full buffer at the limit leaves `result` at Z_OK, so the function returns false.
            if (out->size() >= limit) break;
            out->resize(std::min(limit, out->size() * 2));
        }
        z.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
        z.avail_out = static_cast<uInt>(std::min<size_t>(out->size() - produced, 1u << 30));
        uInt before = z.avail_out;
        result = inflate(&z, Z_NO_FLUSH);
        produced += before - z.avail_out;
        // No progress with no input left means the stream is cut short; no progress for want of
        // room only asks for another round, which enlarges the buffer.
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
        if (result == Z_BUF_ERROR && z.avail_out == 0) result = Z_OK;
    }
    inflateEnd(&z);
    out->resize(produced);
    return result == Z_STREAM_END;
}

namespace {
// A thread's compressor, kept between streams: a new one's tables are new
// pages to fault in each time.
struct compressor_kept {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor{
        nullptr, &libdeflate_free_compressor};
    int level = -1;
};
}  // namespace

bool deflate_bytes(std::string_view data, std::string* out, int level) {
    thread_local compressor_kept kept;
    // A failed allocation leaves the pointer null, so the next call tries again even at the same
    // level.
    if (!kept.compressor || kept.level != level) {
        kept.compressor.reset(libdeflate_alloc_compressor(level));
        kept.level = level;
    }
    libdeflate_compressor* compressor = kept.compressor.get();
    if (!compressor) return false;
    size_t at = out->size();
    size_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
    out->resize(at + bound);
    size_t made =
        libdeflate_zlib_compress(compressor, data.data(), data.size(), out->data() + at, bound);
    out->resize(at + made);
    // The bound is about the input's size: many deflated streams wait at once.
    out->shrink_to_fit();
    return made > 0;
}

static unsigned char paeth(int left, int up, int up_left) {
    int p = left + up - up_left;
    // Ties go to left, then up. With left 10, up 20 and up_left 15, p is 15 and the distances are
    // 5, 5 and 0, so up_left is chosen.
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(pb <= pc ? up : up_left);
}

bool undo_png_predictor(std::string* data, int64_t columns) {
    if (columns <= 0) return false;
    auto width = static_cast<size_t>(columns);
    size_t row = width + 1;
    if (data->size() % row != 0) return false;
    size_t rows = data->size() / row;
    // Decoding into a second buffer leaves `data` untouched when an unknown filter byte returns
    // false.
    std::string out(rows * width, '\0');
    std::vector<unsigned char> zeros(width, 0);
    const auto* in = reinterpret_cast<const unsigned char*>(data->data());
    auto* base = reinterpret_cast<unsigned char*>(out.data());
    for (size_t r = 0; r < rows; ++r) {
        const unsigned char* x = in + r * row + 1;
        unsigned char* value = base + r * width;
        const unsigned char* up = r > 0 ? value - width : zeros.data();
        // Each row's bytes from the row above and the byte on the left, as the filter says.
        switch (in[r * row]) {
            case 0:
                for (size_t i = 0; i < width; ++i) value[i] = x[i];
                break;
            case 1:
                for (size_t i = 0; i < width; ++i)
                    value[i] = static_cast<unsigned char>(x[i] + (i > 0 ? value[i - 1] : 0));
                break;
            case 2:
                for (size_t i = 0; i < width; ++i)
                    value[i] = static_cast<unsigned char>(x[i] + up[i]);
                break;
            case 3:
                for (size_t i = 0; i < width; ++i) {
                    int left = i > 0 ? value[i - 1] : 0;
                    // The sum is made as an int, so 200 and 100 average 150 rather than wrapping
                    // at 256 first.
                    value[i] = static_cast<unsigned char>(x[i] + (left + up[i]) / 2);
                }
                break;
            case 4:
                for (size_t i = 0; i < width; ++i) {
                    int left = i > 0 ? value[i - 1] : 0;
                    value[i] = static_cast<unsigned char>(
                        x[i] + paeth(left, up[i], i > 0 ? up[i - 1] : 0));
                }
                break;
            default: return false;
        }
    }
    *data = std::move(out);
    return true;
}
