#include "output/output_plan.h"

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

std::string_view piece_text(const output_piece& piece, std::string_view image) {
    if (piece.image_start < 0) return piece.bytes;
    return image.substr(static_cast<size_t>(piece.image_start), static_cast<size_t>(piece.length));
}

std::string plan_to_string(const output_plan& plan, std::string_view image) {
    size_t total = 0;
    for (const output_piece& piece : plan.pieces) total += static_cast<size_t>(piece.length);
    std::string out;
    out.reserve(total);
    for (const output_piece& piece : plan.pieces) out += piece_text(piece, image);
    return out;
}
