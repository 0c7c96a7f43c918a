// The output file as a list of pieces: spans of the image and bytes made
// here, so unchanged parts are never copied in memory. The plan is where
// small pieces are joined, so the file writer writes each piece as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/section_writer.h"
#include "reading/byte_span.h"

struct output_piece {
    int64_t image_start = -1;  // -1: the piece is `bytes`, or the section
    int64_t length = 0;
    bool section = false;  // the piece is the plan's section, made as it is read
    std::string bytes;
};

struct output_plan {
    std::vector<output_piece> pieces;
    outline_section section;
};

// A number rewritten in place: its text (see patch_text) replaces the
// image's bytes [pos, pos + width). The text is made only as it is joined
// into the output, so a table of a million entries holds no strings.
struct number_patch {
    int64_t pos = 0;
    int64_t value = 0;  // not negative when zero_pad
    int32_t width = 0;
    bool zero_pad = false;  // padded in front with zeros, else behind with spaces
};

// The patch's text: `value` in `width` bytes.
std::string patch_text(const number_patch& patch);

// Appends the image's bytes [start, end) as a span of the image.
void plan_image(output_plan* plan, int64_t start, int64_t end);

// Appends bytes made by the tool as a piece of their own.
void plan_bytes(output_plan* plan, std::string bytes);

// The image with the bytes of `replaced` taken out and `section` put in
// their place, and each patch written over the image's bytes. The patches
// are sorted, do not overlap, and any inside `replaced` is left out.
void lay_out_plan(std::string_view image, byte_span replaced, outline_section section,
                  const std::vector<number_patch>& patches, output_plan* plan);

// The whole output.
std::string plan_to_string(const output_plan& plan, std::string_view image);

// The bytes of a piece that is not the section.
std::string_view piece_text(const output_piece& piece, std::string_view image);

// Appends the bytes [from, to) of any piece, counted from the piece's start.
void piece_bytes(const output_plan& plan, const output_piece& piece, std::string_view image,
                 int64_t from, int64_t to, std::string* out);
