// Documents whose pages print text, made by Ghostscript from a short PostScript
// program: headings in given fonts, bookmarks by pdfmark.
#pragma once

#include <string>

// The procedures every program may use after it:
//   SIZE /FontName F        sets the font
//   (text) X Y T            shows the text with its baseline starting at X Y
//   (text) X Y ANGLE TR     the same, turned ANGLE degrees counter-clockwise
inline constexpr const char* ps_prologue =
    "%!PS\n"
    "/F { findfont exch scalefont setfont } def\n"
    "/T { moveto show } def\n"
    "/TR { gsave 3 1 roll translate rotate 0 0 moveto show grestore } def\n";

// Writes `dir`/`name` from ps_prologue followed by `program` (pages ending in
// showpage); false, with Ghostscript's words in `error`, when it fails.
bool make_ps_pdf(const std::string& dir, const std::string& name, const std::string& program,
                 std::string* error);
