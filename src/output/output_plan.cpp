#include "output/output_plan.h"

#include <algorithm>
#include <charconv>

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

// Appends `text` to the bytes piece being built, or begins one.
static void join_bytes(output_plan* plan, std::string_view text) {
    if (text.empty()) return;
    if (plan->pieces.empty() || plan->pieces.back().image_start >= 0 || plan->pieces.back().section)
        plan->pieces.emplace_back();
    output_piece& last = plan->pieces.back();
    last.bytes += text;
    last.length = static_cast<int64_t>(last.bytes.size());
}

static void join_patch(output_plan* plan, const number_patch& patch) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, patch.value);
    std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
    size_t pad =
        static_cast<size_t>(patch.width) - std::min(text.size(), static_cast<size_t>(patch.width));
    if (patch.zero_pad) join_bytes(plan, std::string(pad, '0'));
    join_bytes(plan, text);
    if (!patch.zero_pad) join_bytes(plan, std::string(pad, ' '));
}

std::string patch_text(const number_patch& patch) {
    output_plan plan;
    join_patch(&plan, patch);
    return plan.pieces.empty() ? std::string() : std::move(plan.pieces[0].bytes);
}

// Spans shorter than this (between patches close together, as in a
// cross-reference table) are copied into a bytes piece, so that the writer
// makes one system call for many of them; longer ones stay spans of the
// image and are written straight from it.
static constexpr int64_t short_span = 1 << 16;

static void put_span(output_plan* plan, std::string_view image, int64_t start, int64_t end) {
    if (end - start >= short_span) {
        plan_image(plan, start, end);
    } else {
        join_bytes(plan, slice(image, start, end));
    }
}

void lay_out_plan(std::string_view image, byte_span replaced, outline_section section,
                  const std::vector<number_patch>& patches, output_plan* plan) {
    int64_t cursor = 0;
    size_t next = 0;  // the first patch not yet written
    for (; next < patches.size() && patches[next].pos < replaced.start; ++next) {
        put_span(plan, image, cursor, patches[next].pos);
        join_patch(plan, patches[next]);
        cursor = patches[next].pos + patches[next].width;
    }
    put_span(plan, image, cursor, replaced.start);
    if (section.size > 0) {
        output_piece& piece = plan->pieces.emplace_back();
        piece.length = section.size;
        piece.section = true;
    }
    plan->section = std::move(section);
    cursor = replaced.end;
    for (; next < patches.size(); ++next) {
        const number_patch& patch = patches[next];
        if (patch.pos < replaced.end) continue;
        put_span(plan, image, cursor, patch.pos);
        join_patch(plan, patch);
        cursor = patch.pos + patch.width;
    }
    put_span(plan, image, cursor, static_cast<int64_t>(image.size()));
}

std::string_view piece_text(const output_piece& piece, std::string_view image) {
    if (piece.image_start < 0) return piece.bytes;
    return slice(image, piece.image_start, piece.image_start + piece.length);
}

void piece_bytes(const output_plan& plan, const output_piece& piece, std::string_view image,
                 int64_t from, int64_t to, std::string* out) {
    if (piece.section) {
        section_bytes(plan.section, from, to, out);
    } else {
        *out += slice(piece_text(piece, image), from, to);
    }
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
