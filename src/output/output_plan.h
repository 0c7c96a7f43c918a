// The output file as a list of pieces: spans of the image and bytes made
// here, so unchanged parts are never copied in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct output_piece {
    int64_t image_start = -1;  // -1: the piece is `bytes`
    int64_t length = 0;
    std::string bytes;
};

struct output_plan {
    std::vector<output_piece> pieces;
};

// Appends the image's bytes [start, end).
void plan_image(output_plan* plan, int64_t start, int64_t end);

// Appends bytes made by the tool.
void plan_bytes(output_plan* plan, std::string bytes);

// The whole output.
std::string plan_to_string(const output_plan& plan, std::string_view image);

// The bytes of one piece.
std::string_view piece_text(const output_piece& piece, std::string_view image);
