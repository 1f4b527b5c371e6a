// Inside the drawing layer: font files and fonts realised for a DC.
#pragma once

#include <QRawFont>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win_internal.h"

typedef struct FT_FaceRec_* FT_Face;

namespace win {

// One font file, opened once. Values in font units.
struct FontFile {
  ~FontFile();
  std::string path;
  FT_Face face = nullptr;
  std::shared_ptr<void> library;  // kept until the last face is done
  int upem = 2048;
  int winAscent = 0, winDescent = 0, ascender = 0, descender = 0, lineGap = 0, xAvgCharWidth = 0;
  int maxAdvance = 0, underlinePosition = 0, underlineThickness = 0, strikeoutPosition = 0, strikeoutSize = 0;
  bool fixedPitch = false;
};

// A glyph of a realised font: which of its files, and the index there.
struct Glyph {
  int file = 0;  // 0 the font's file, 1 its fallback
  unsigned index = 0;
};

// A font realised for one DC: sizes in device pixels.
struct RealFont {
  LOGFONT log{};
  std::shared_ptr<FontFile> files[2];  // the fallback only for symbol fonts
  bool symbol = false;
  int em = 16;
  double stretch = 1.0;  // horizontal, from lfWidth
  TEXTMETRIC tm{};       // device pixels
  int dpi = 96;

  Glyph Lookup(char32_t code) const;
  int Advance(char32_t code);  // device pixels, cached
  // The outline box of a glyph in device pixels; false for an empty glyph.
  bool GlyphBox(const Glyph& glyph, double* x0, double* y0, double* x1, double* y1) const;
  const QRawFont& Raw(int file);      // from the file
  const QRawFont& PageRaw(int file);  // one that page devices can embed
  double Scale(int file) const { return double(em) / files[file]->upem; }

 private:
  std::array<int16_t, 256> low_{};
  bool lowReady_ = false;
  std::unordered_map<char32_t, int> high_;
  QRawFont raw_[2], pageRaw_[2];
};

// The character of a Windows-1252 code and of a Symbol code; 0 for a code
// the encoding leaves unused.
char32_t Windows1252Char(unsigned code);
char32_t SymbolChar(unsigned code);

// A point of a glyph's contour in device pixels, y up.
struct OutlinePoint {
  double x, y;
  bool on;  // on the curve, else a quadratic control point
};
// The native outline of the contours: per contour a header, then its lines
// and quadratic splines, in 16.16 fixed point.
std::vector<BYTE> NativeOutline(const std::vector<std::vector<OutlinePoint>>& contours);

}  // namespace win
