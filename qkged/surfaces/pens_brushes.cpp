// Pens, brushes, fill patterns and the attribute setters of the DC surface.
#include <algorithm>

#include "qksurface.h"

// Turns the stored line, fill and pattern settings into GDI pens and brushes selected in the
// output DC. The line and fill setters store their value and go on through SetLineColor or
// SetFillColor, which rebuild the pen or brush from the stored values. MakePen and MakeBrush first
// put the previous object back into the DC, because a selected object must not be deleted, and
// then select the new one. When current_ is false they change nothing and return 0.
int CQkDCSurface::MakePen(COLORREF color, int width, bool draw) {
  if (!current_) return 0;
  HDC out = dc_.m_hDC;
  if (previousPen_) ::SelectObject(out, std::exchange(previousPen_, 0));
  if (pen_) DeleteObject(std::exchange(pen_, 0));
  HPEN pen;
  // Styles from 100 up map to the Windows dashed pens, which show dashes only at a width of 1 or
  // less, hence the 0.
  if (!draw)
    pen = CreatePen(PS_NULL, 0, 0);
  else if (lineStyle_ < 100)
    pen = CreatePen(PS_INSIDEFRAME, width, color);
  else
    pen = CreatePen(lineStyle_ == 101 ? PS_DOT : lineStyle_ == 102 ? PS_DASHDOT : lineStyle_ == 103 ? PS_DASHDOTDOT : PS_DASH,
                    0, color);
  if (!pen) return 0;
  previousPen_ = ::SelectObject(out, pen);
  pen_ = pen;
  return 1;
}

namespace {
// The hatch of fill patterns 2-13.
int HatchOf(int pattern) {
  // The index repeats every three patterns: 5 gives 0, and 10 gives 3 + 2 = 5, HS_CROSS. A pattern
  // below 2 would give a negative index, so the caller checks the range first.
  static const int hatches[] = {HS_BDIAGONAL, HS_FDIAGONAL, HS_DIAGCROSS, HS_HORIZONTAL, HS_VERTICAL, HS_CROSS};
  return hatches[(pattern <= 7 ? 0 : 3) + (pattern - 2) % 3];
}
}  // namespace

int CQkDCSurface::MakeBrush(COLORREF color, bool solid) {
  if (!current_) return 0;
  HDC out = dc_.m_hDC;
  if (previousBrush_) ::SelectObject(out, std::exchange(previousBrush_, 0));
  if (brush_) DeleteObject(std::exchange(brush_, 0));
  HBRUSH brush = 0;
  if (fillPattern_ != 0 && UsesPatternBrushes()) {
    if (fillPattern_ == 1) {
      HBITMAP plus = LoadBitmap(0, kWinPlusBitmapId);
      brush = CreatePatternBrush(plus);
      // A pattern brush keeps its own copy of the bitmap, so the bitmap can be deleted at once.
      DeleteObject(plus);
    } else if (fillPattern_ >= 2 && fillPattern_ <= 13) {
      LOGBRUSH lb{BS_HATCHED, color, HatchOf(fillPattern_)};
      brush = CreateBrushIndirect(&lb);
    } else if (fillPattern_ >= 50 && fillPattern_ <= 174) {
      brush = CreateSolidBrush(color);
    }
  } else if (solid) {
    brush = CreateSolidBrush(color);
  } else {
    LOGBRUSH lb{BS_HOLLOW, 0, 0};
    brush = CreateBrushIndirect(&lb);
  }
  if (!brush) return 0;
  previousBrush_ = ::SelectObject(out, brush);
  brush_ = brush;
  return 1;
}

int CQkDCSurface::SetLineWidth(const int16_t* width) {
  if (!current_ || !width) return 0;
  lineWidth_ = *width;
  QkColorIndex color = lineColor_;
  return SetLineColor(&color);
}

int CQkDCSurface::SetLineColor(const QkColorIndex* color) {
  if (!current_ || !color) return 0;
  lineColor_ = *color;
  MakePen(ColorIndexToRGB(lineColor_), lineWidth_, lineColor_ >= 0);
  return 1;
}

int CQkDCSurface::SetLineStyle(const int16_t* style) {
  if (!current_ || !style) return 0;
  if (*style == lineStyle_) return 1;
  dashPhase_ = 0;
  continuation_ = 0;
  int16_t s = *style;
  // On direct output 2 and 9 become 101, 3 becomes 102, 6 becomes 103 and the others 100. Values
  // of 100 and up pass unchanged, so a style read from lineStyle_ can be set again, as
  // DrawPatternLines does.
  if (outputKind_ == kQkOutputDirect && s >= 2 && s <= 9) s = (s == 2 || s == 9) ? 101 : s == 3 ? 102 : s == 6 ? 103 : 100;
  lineStyle_ = s;
  QkColorIndex color = lineColor_;
  return SetLineColor(&color);
}

int CQkDCSurface::SetFillColor(const QkColorIndex* color) {
  if (!current_ || !color) return 0;
  fillColor_ = *color;
  COLORREF fill = ColorIndexToRGB(fillColor_), pattern = ColorIndexToRGB(patternColor_);
  COLORREF background = fill, brushColor = fill;
  bool solid = fillColor_ >= 0;
  // A hatched brush fills its gaps with the background colour only in OPAQUE mode; with a negative
  // fill colour the gaps stay clear.
  dc_.SetBkMode(solid ? OPAQUE : TRANSPARENT);
  if (fillPattern_ != 0 && UsesPatternBrushes() && patternColor_ != -1) {
    if (fillPattern_ >= 1 && fillPattern_ <= 13) {
      brushColor = pattern;
    } else if (fillPattern_ >= 50 && fillPattern_ <= 174) {
      // Patterns 50 to 174 index entries 0 to 124.
      background = tableColors_[fillPattern_ - 50];
      solid = true;
    }
  }
  dc_.SetBkColor(background);
  dc_.SetTextColor(brushColor);
  MakeBrush(brushColor, solid);
  return 1;
}

int CQkDCSurface::SetFillPattern(const int16_t* pattern) {
  if (!current_ || !pattern) return 0;
  fillPattern_ = *pattern;
  QkColorIndex color = fillColor_;
  return SetFillColor(&color);
}

int CQkDCSurface::SetPatternLineStyle(const int16_t* style) {
  if (!current_ || !style) return 0;
  patternLineStyle_ = *style;
  return 1;
}

int CQkDCSurface::SetPatternLineWidth(const int16_t* width) {
  if (!current_ || !width) return 0;
  patternLineWidth_ = *width;
  return 1;
}

int CQkDCSurface::SetPatternColor(const QkColorIndex* color) {
  if (!current_ || !color) return 0;
  patternColor_ = *color;
  QkColorIndex fill = fillColor_;
  return SetFillColor(&fill);
}

// Kept for the next text; no DC is needed.
int CQkDCSurface::SetTextColor(const QkColorIndex* color) {
  // Null clears the flag but leaves the old colour stored.
  ownTextColor_ = color != nullptr;
  if (color) textColor_ = *color;
  return 1;
}

// These keep values for others and never need the DC.
int CQkDCSurface::SetUnits(const QkUnitsValue* units) {
  if (units) units_ = *units;
  return 1;
}

int CQkDCSurface::SetFaceNames(const CQkFaceNames* faces) {
  if (faces) faceNames_ = *faces;
  return 1;
}

int CQkDCSurface::SetCustomColors(const CQkColors16* colors) {
  if (colors) customColors_ = *colors;
  return 1;
}

int CQkDCSurface::SetTextScale(const float* scale) {
  if (scale) textScale_ = *scale;
  return 1;
}

int CQkDCSurface::SetScriptOffset(const float* offset) {
  if (offset) scriptOffset_ = *offset;
  return 1;
}

int CQkDCSurface::SetUnitLength(const float* length) {
  // Converted with the units in force now: one inch gives 455. A later SetUnits does not convert
  // it again, so units have to be set first.
  if (length) unitLength_ = static_cast<int16_t>(static_cast<int32_t>(QkUnitsToInches(units_, *length) * 455.0f));
  return 1;
}

// ---------------------------------------------------------------- pattern lines

int CQkDCSurface::DrawPatternLines(const QkRect* bounds) {
  int xmin = std::min(bounds->x0, bounds->x1), xmax = std::max(bounds->x0, bounds->x1);
  int ymin = std::min(bounds->y0, bounds->y1), ymax = std::max(bounds->y0, bounds->y1);
  QkColorIndex savedColor = lineColor_;
  int16_t savedStyle = lineStyle_, savedWidth = lineWidth_;
  QkColorIndex color = patternColor_;
  int16_t style = patternLineStyle_, width = patternLineWidth_;
  SetLineColor(&color);
  SetLineStyle(&style);
  SetLineWidth(&width);
  HDC out = dc_.m_hDC;
  auto line = [&](int x0, int y0, int x1, int y1) {
    ::MoveTo(out, x0, y0);
    ::LineTo(out, x1, y1);
  };
  const double s = 1.2;
  int p = fillPattern_;
  if (p == 1) {
    int16_t dotted = 101;
    SetLineStyle(&dotted);
    int step = static_cast<int>(s * 25);
    for (int y = ymin; y < ymax; y += step) line(xmin, y, xmax, y);
  } else if (p >= 2 && p <= 13) {
    int w = xmax - xmin;
    bool wide = p == 2 || p == 3 || p == 4 || p == 8 || p == 9 || p == 10;
    int step = wide ? static_cast<int>(s * 56) : static_cast<int>(s * 56) / 2;
    // 67.2 or 33.6 units. Level and upright lines add the exact step and round each position, to
    // 0, 34, 67, 101, so no error builds up; the diagonals use the whole 67 or 33.
    double realStep = wide ? s * 56 : s * 56 * 0.5;
    if (p == 2 || p == 4 || p == 5 || p == 7) {
      // l is where the 45-degree line meets the left edge; starting at ymin - w catches lines that
      // enter through the ymin edge. In a box from (0, 0) to (100, 50), l = -34 runs from (34, 0)
      // to (84, 50).
      for (int l = ymin - w; l < ymax; l += step) {
        int x0 = l >= ymin ? xmin : xmin + ymin - l, y0 = l >= ymin ? l : ymin;
        int x1 = l < ymax - w ? xmax : xmin + ymax - l, y1 = l < ymax - w ? l + w : ymax;
        line(x0, y0, x1, y1);
      }
    }
    if (p == 3 || p == 4 || p == 6 || p == 7) {
      for (int l = ymin; l < ymax + w; l += step) {
        int x0 = l <= ymax ? xmin : xmin + l - ymax, y0 = l <= ymax ? l : ymax;
        int x1 = l < ymin + w ? xmin + l - ymin : xmax, y1 = l < ymin + w ? ymin : l - w;
        line(x0, y0, x1, y1);
      }
    }
    if (p == 8 || p == 10 || p == 11 || p == 13) {
      for (double y = ymin; y < ymax; y += realStep) {
        int yy = static_cast<int>(y + 0.5);
        line(xmin, yy, xmax, yy);
      }
    }
    if (p == 9 || p == 10 || p == 12 || p == 13) {
      for (double x = xmin; x < xmax; x += realStep) {
        int xx = static_cast<int>(x + 0.5);
        line(xx, ymin, xx, ymax);
      }
    }
  }
  // SetLineStyle returns early when the style is unchanged, while SetLineWidth rebuilds the pen
  // regardless, so the last call leaves a pen made from all three saved values.
  SetLineColor(&savedColor);
  SetLineStyle(&savedStyle);
  return SetLineWidth(&savedWidth);
}
