// Shared inside the surfaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "qksurface.h"

// The box of n >= 1 points: the smallest and largest x and y.
inline QkRect QkBoundsOf(const POINT* p, int n) {
  QkRect r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    r.x0 = std::min(r.x0, p[i].x);
    r.y0 = std::min(r.y0, p[i].y);
    r.x1 = std::max(r.x1, p[i].x);
    r.y1 = std::max(r.y1, p[i].y);
  }
  return r;
}

// The built-in colour tables: indices 0-15 and 50-174.
const COLORREF* QkStandardColors();
const COLORREF* QkTableColors();

// Dash and gap lengths in logical units before scaling, styles 2-9.
extern const int16_t kQkDashes[8][8];

// A style's scaled lengths and their starts.
struct QkDashes {
  QkDashes(int style, int32_t scale) {
    start[0] = 0;
    for (int i = 0; i < 8; ++i) {
      length[i] = kQkDashes[style - 2][i] * scale;
      start[i + 1] = start[i] + length[i];
    }
  }
  // The entry the phase falls in; a phase past the pattern starts it again.
  int First(int32_t* phase) const {
    int k = 0;
    for (int i = 0; i <= 8; ++i)
      if (start[i] <= *phase) k = i;
    if (k >= 8 || length[k] == 0) {
      *phase -= start[8];
      k = 0;
    }
    return k;
  }
  int32_t length[8];
  int32_t start[9];
};

// Code points back to UTF-8, the text form of the drawing calls.
inline std::string QkUtf8(const std::u32string& codes) {
  std::string out;
  for (char32_t c : codes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
