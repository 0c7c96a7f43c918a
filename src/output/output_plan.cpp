/*
 * Lays the output out as a list of pieces and makes the bytes of a piece for whatever range is
 * asked. Section and patched pieces carry just a length and a flag, so piece_bytes needs the
 * section and patches that lay_out_plan leaves in the plan. Ranges count from a piece's start, and
 * image_start is added before the patch functions, which work in image positions, get them.
 */
#include "output/output_plan.h"

#include <algorithm>

void plan_image(output_plan* plan, int64_t start, int64_t end) {
    if (end <= start) return;
    output_piece piece;
    piece.image_start = start;
    piece.length = end - start;
    plan->pieces.push_back(std::move(piece));
}

void plan_bytes(output_plan* plan, std::string bytes) {
    if (bytes.empty()) return;
    output_piece piece;
    piece.length = static_cast<int64_t>(bytes.size());
    piece.bytes = std::move(bytes);
    plan->pieces.push_back(std::move(piece));
}

static void plan_patched(output_plan* plan, int64_t start, int64_t end) {
    plan_image(plan, start, end);
    // plan_image adds nothing for an empty span; without this test back() would mark an earlier
    // piece, or read an empty list.
    if (end > start) plan->pieces.back().patched = true;
}

void lay_out_plan(std::string_view image, byte_span replaced, outline_section section,
                  patch_set patches, output_plan* plan) {
    // With [100, 300) of a 1000-byte image replaced by a 250-byte section, the pieces are 100, 250
    // and 700 bytes long.
    plan_patched(plan, 0, replaced.start);
    if (section.size > 0) {
        output_piece& piece = plan->pieces.emplace_back();
        piece.length = section.size;
        piece.section = true;
    }
    plan->section = std::move(section);
    plan->patches = std::move(patches);
    plan_patched(plan, replaced.end, static_cast<int64_t>(image.size()));
}

std::string_view piece_text(const output_piece& piece, std::string_view image) {
    if (piece.image_start < 0) return piece.bytes;
    return slice(image, piece.image_start, piece.image_start + piece.length);
}

// Appends the image's bytes [from, to) with the patches that start inside
// the piece written over them.
static void patched_bytes(const output_plan& plan, const output_piece& piece,
                          std::string_view image, int64_t from, int64_t to, std::string* out) {
    // Kept as an index, since the append below may move the string's buffer.
    size_t at = out->size();
    *out += slice(image, from, to);
    // Passing image_start as the first position drops a patch that starts before the piece, even
    // if its end reaches into it.
    overlay_patches(plan.patches, plan.section.bookmark_offsets, image, piece.image_start, from,
                    out->data() + at, to - from);
}

void piece_bytes(const output_plan& plan, const output_piece& piece, std::string_view image,
                 int64_t from, int64_t to, std::string* out) {
    if (piece.section) {
        section_bytes(plan.section, from, to, out);
    } else if (piece.patched) {
        patched_bytes(plan, piece, image, piece.image_start + from, piece.image_start + to, out);
    } else {
        *out += slice(piece_text(piece, image), from, to);
    }
}

int64_t next_patched_byte(const output_plan& plan, const output_piece& piece,
                          std::string_view image, int64_t from, int64_t to) {
    if (!piece.patched) return to;
    int64_t start = piece.image_start + from;
    patch_cursor cursor;
    seek_patches(plan.patches, start, &cursor);
    number_patch patch;
    while (next_patch(plan.patches, plan.section.bookmark_offsets, image, piece.image_start + to,
                      &cursor, &patch)) {
        // A patch already under way counts from `start`: with image_start 1000 and from 50, a
        // patch at 1045 of width 10 gives 50, not 45.
        if (patch.pos >= piece.image_start && patch.pos + patch.width > start)
            return std::max(patch.pos, start) - piece.image_start;
    }
    return to;
}

std::string plan_to_string(const output_plan& plan, std::string_view image) {
    size_t total = 0;
    for (const output_piece& piece : plan.pieces) total += static_cast<size_t>(piece.length);
    std::string out;
    out.reserve(total);
    for (const output_piece& piece : plan.pieces)
        piece_bytes(plan, piece, image, 0, piece.length, &out);
    return out;
}
