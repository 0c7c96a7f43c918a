// The output file as a list of pieces: spans of the image and bytes made
// here, so unchanged parts are never copied in memory. The image's spans
// around the section carry the patched numbers, made as they are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/patch_set.h"
#include "output/section_writer.h"
#include "reading/byte_span.h"

struct output_piece {
    int64_t image_start = -1;  // -1: the piece is `bytes`, or the section
    int64_t length = 0;
    bool section = false;  // the piece is the plan's section, made as it is read
    bool patched = false;  // the image's span with the plan's patches written over it
    std::string bytes;
};

struct output_plan {
    std::vector<output_piece> pieces;
    outline_section section;
    patch_set patches;
};

// Appends the image's bytes [start, end) as a span of the image.
void plan_image(output_plan* plan, int64_t start, int64_t end);

// Appends bytes made by the tool as a piece of their own.
void plan_bytes(output_plan* plan, std::string bytes);

// The image with the bytes of `replaced` taken out and `section` put in
// their place, and each patch written over the image's bytes; a patch
// inside `replaced` is left out.
void lay_out_plan(std::string_view image, byte_span replaced, outline_section section,
                  patch_set patches, output_plan* plan);

// The whole output.
std::string plan_to_string(const output_plan& plan, std::string_view image);

// The bytes of a piece that is not the section, before any patch.
std::string_view piece_text(const output_piece& piece, std::string_view image);

// Appends the bytes [from, to) of any piece, counted from the piece's start.
void piece_bytes(const output_plan& plan, const output_piece& piece, std::string_view image,
                 int64_t from, int64_t to, std::string* out);

// The first byte of [from, to) of the piece that a patch writes, counted
// from the piece's start; `to` when there is none.
int64_t next_patched_byte(const output_plan& plan, const output_piece& piece,
                          std::string_view image, int64_t from, int64_t to);
