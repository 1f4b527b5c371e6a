// Fill styles and their handles, the contour fill, polygons and arrows.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "internal.h"
#include "qkutl.h"

namespace {

// Keeps a table of fill styles per state and hands out small integer handles for them, then uses
// these to fill polygons and contour bands. QkGcPrepareFillStyle stores a style once and returns
// its handles, and QkGcApplyFillStyle turns a handle back into surface settings. QkGcSetFill
// records a handle per contour level, which contour drawing reads through QkGcFilling and
// QkGcFillHandle. QkGcClearFillStyles forgets both the table and the contour fill. Arrows and the
// label font also live here and work from the same state.
struct Style {
  int16_t lineStyle, lineWidth, lineColor, fillColor, pattern, patternColor;
  auto operator<=>(const Style&) const = default;
  bool HasOutline() const { return lineStyle > 0 && lineWidth != -1; }
};

// What a state holds besides its record's words; a task's record lives as
// long as the task, and a reset forgets these.
struct Fills {
  // A style's position determines its handles, so entries are appended and not moved or removed
  // singly.
  std::vector<Style> styles;
  std::map<Style, size_t> index;  // where each style is in styles
  // Not empty whenever filling is true, which QkGcFillHandle relies on.
  std::vector<int16_t> pass;  // the contour fill's handle per level
  bool filling = false;
};

std::map<const NumericsWork*, Fills>& AllFills() {
  static std::map<const NumericsWork*, Fills> fills;
  return fills;
}

// Makes an empty entry on first use, so a state needs no set-up and starts again from nothing
// after a clear.
Fills& Own() { return AllFills()[QkGcState()]; }

// Three handles an entry: fill only, outline only, both.
constexpr size_t kMaxStyles = 32766 / 3;

void Outline(CQkDrawingSurface* surface, const Style& style) {
  QkColorIndex color = static_cast<QkColorIndex>(style.lineColor);
  surface->SetLineWidth(&style.lineWidth);
  surface->SetLineStyle(&style.lineStyle);
  surface->SetLineColor(&color);
}

void NoOutline(CQkDrawingSurface* surface) {
  QkColorIndex none = -1;
  surface->SetLineColor(&none);
}

void Fill(CQkDrawingSurface* surface, const Style& style) {
  QkColorIndex color = static_cast<QkColorIndex>(style.fillColor), lines = static_cast<QkColorIndex>(style.patternColor);
  surface->SetFillPattern(&style.pattern);
  surface->SetPatternColor(&lines);
  surface->SetFillColor(&color);
}

void NoFill(CQkDrawingSurface* surface) {
  QkColorIndex none = -1;
  surface->SetFillColor(&none);
}

// The mapped points; missing ones are left out.
std::vector<POINT> Mapped(std::span<const float> x, std::span<const float> y) {
  std::vector<POINT> points;
  size_t n = std::min(x.size(), y.size());
  // One place more than the points, for the one Close may add.
  points.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    POINT p;
    if (QkGcMap(x[i], y[i], &p)) points.push_back(p);
  }
  return points;
}

void Close(std::vector<POINT>& points) {
  // An outline that already ends where it began is left alone, so the closing point is not
  // doubled.
  if (points.size() >= 3 && (points.front().x != points.back().x || points.front().y != points.back().y))
    points.push_back(points.front());
}

}  // namespace

int QkGcPrepareFillStyle(int16_t lineStyle, int16_t lineWidth, int16_t lineColor, int16_t fillColor, int16_t pattern,
                         int16_t patternColor, int16_t, int16_t* fill, int16_t* outline, int16_t* both) {
  Fills& own = Own();
  Style style{lineStyle, lineWidth, lineColor, fillColor, pattern, patternColor};
  auto found = own.index.find(style);
  // A new style gets the position just past the end, which also serves below as the sign that it
  // was not found.
  size_t k = found != own.index.end() ? found->second : own.styles.size();
  if (k == own.styles.size() && k < kMaxStyles) {
    own.styles.push_back(style);
    own.index[style] = k;
  }
  // The third distinct style has k 2 and gets handles 7, 8 and 9, and asking for it again returns
  // the same three. When the table is full, k still equals its size and all the handles are 0. The
  // limit on styles keeps the largest handle at 32766, within 16 bits.
  int16_t first = k < own.styles.size() ? static_cast<int16_t>(3 * k + 1) : 0;
  if (fill) *fill = first;
  if (outline) *outline = first ? static_cast<int16_t>(first + 1) : 0;
  if (both) *both = first ? static_cast<int16_t>(first + 2) : 0;
  return first != 0;
}

void QkGcClearFillStyles() { AllFills().erase(QkGcState()); }

int QkGcApplyFillStyle(CQkDrawingSurface* surface, int16_t handle, bool outlined) {
  NumericsWork* s = QkGcState();
  // Handles start at 1, so zero and below stand for a solid fill in the state's own colour and
  // need no table entry.
  if (handle <= 0) {
    if (outlined) QkGcApplyLine();
    else NoOutline(surface);
    QkColorIndex color = static_cast<QkColorIndex>(s->fillColor);
    int16_t solid = 0;
    surface->SetFillPattern(&solid);
    surface->SetFillColor(&color);
    return 1;
  }
  const Fills& own = Own();
  // Undoes the numbering of QkGcPrepareFillStyle: handle 8 gives entry 2 and kind 2, its outline.
  // A handle past the table, such as one from before a clear, returns 0.
  size_t k = static_cast<size_t>(handle - 1) / 3;
  if (k >= own.styles.size()) return 0;
  const Style& style = own.styles[k];
  int kind = (handle - 1) % 3 + 1;  // 1 fill, 2 outline, 3 both
  // An outline handle whose style has no outline would draw nothing, so it is refused before the
  // surface is changed.
  if (kind == 2 && !style.HasOutline()) return 0;
  if (kind == 2) NoFill(surface);
  else Fill(surface, style);
  // A handle for both still works when the style has no outline: it fills and turns the line off.
  if (kind != 1 && style.HasOutline()) Outline(surface, style);
  else NoOutline(surface);
  return 1;
}

void QkGcSetFill(std::span<const int16_t> both, std::span<const int16_t> fillOnly, int16_t) {
  Fills& own = Own();
  own.pass.assign(std::max(both.size(), fillOnly.size()), 0);
  for (size_t k = 0; k < own.pass.size(); ++k)
    own.pass[k] = k < fillOnly.size() && fillOnly[k] > 0 ? fillOnly[k] : k < both.size() ? both[k] : 0;
  // Two empty lists switch the contour fill off, and contours go back to lines.
  own.filling = !own.pass.empty();
}

int QkGcFilling() { return Own().filling ? 1 : 0; }

int QkGcFillHandle(size_t level) {
  const Fills& own = Own();
  if (!own.filling) return -1;
  // Levels beyond the list reuse its last handle.
  return own.pass[std::min(level, own.pass.size() - 1)];
}

void QkGcPolygon(std::span<const float> x, std::span<const float> y) {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  std::vector<POINT> points = Mapped(x, y);
  // Counted before closing, so the repeated first point cannot make two points pass for a polygon.
  if (points.size() < 3) return;
  Close(points);
  QkGcApplyLine();
  // The fill is turned off because the surface may still have one from an earlier shape.
  NoFill(surface);
  surface->DrawPolygon(points.data(), static_cast<int>(points.size()));
}

void QkGcFillPolygon(std::span<const float> x, std::span<const float> y, int16_t handle) {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  std::vector<POINT> points = Mapped(x, y);
  if (points.size() < 3) return;
  Close(points);
  // The polygon is drawn after its style is accepted; a handle that draws nothing leaves it out.
  if (QkGcApplyFillStyle(surface, handle)) surface->DrawPolygon(points.data(), static_cast<int>(points.size()));
}

// ---------------------------------------------------------------- arrows

void QkGcArrow(float x1, float y1, float x2, float y2, float ratio, float headLength, const char* code,
               int16_t option) {
  if (QkGcTracing()) {
    char line[160];
    std::snprintf(line, sizeof line, "Arrow %.6g %.6g %.6g %.6g %.6g %.6g \"%.8s\" %d", x1, y1, x2, y2, ratio,
                  headLength, code ? code : "", option);
    QkGcTraceText(line);
  }
  CQkDrawingSurface* surface = QkGcSurface();
  POINT a, b;
  if (!surface || !QkGcMap(x1, y1, &a) || !QkGcMap(x2, y2, &b)) return;
  QkGcApplyLine();
  POINT shaft[2] = {a, b};
  surface->DrawPolyline(shaft, 2);
  // Without a usable ratio or a code the arrow is a plain shaft, which is already drawn by now.
  if (!std::isfinite(ratio) || ratio <= 0 || !code) return;
  NumericsWork* s = QkGcState();
  double length = static_cast<double>(headLength) * s->scale;
  double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  // A shaft whose ends meet on the device has no direction, and dividing by d would fail.
  if (!(length > 0) || !std::isfinite(length) || d == 0) return;
  // The ratio is the head's length over half its width, so length 60 with ratio 3 gives half 20.
  double ux = dx / d, uy = dy / d, half = length / ratio;
  // The end's head first, then the start's, each pointing away from the shaft.
  for (int end = 0; end < 2 && code[end] >= '0' && code[end] <= '9'; ++end) {
    int kind = code[end] - '0';
    if (kind < 1 || kind > 3) continue;
    POINT tip = end == 0 ? b : a;
    double sx = end == 0 ? ux : -ux, sy = end == 0 ? uy : -uy;
    // The base's centre lies one head length back from the tip, and the corners stand off it at
    // right angles. For a shaft pointing along x with its tip at (100, 0), length 30 and half 10,
    // they are (70, 10) and (70, -10).
    double bx = tip.x - sx * length, by = tip.y - sy * length;
    POINT left{QkGcSaturate(bx - sy * half), QkGcSaturate(by + sx * half)};
    POINT right{QkGcSaturate(bx + sy * half), QkGcSaturate(by - sx * half)};
    // Kind 1 is two open strokes, 2 a hollow triangle and 3 a filled one.
    if (kind == 1) {
      POINT wings[3] = {left, tip, right};
      surface->DrawPolyline(wings, 3);
      continue;
    }
    QkColorIndex color = static_cast<QkColorIndex>(s->fillColor);
    int16_t pattern = kind == 3 ? 0 : -1;
    surface->SetFillPattern(&pattern);
    if (kind == 3) surface->SetFillColor(&color);
    POINT head[4] = {tip, left, right, tip};
    surface->DrawPolygon(head, 4);
  }
}

// ---------------------------------------------------------------- label fonts

int QkGcSelectLabelFont(const char* face, float size, int16_t bold, int16_t italic, int16_t underline,
                        CQkDrawingSurface* surface) {
  if (!surface) surface = QkGcSurface();
  NumericsWork* s = QkGcState();
  // Points become device units at 72 to the inch: size 10 at 1000 units per inch gives 138.
  double height = std::trunc(static_cast<double>(size) / 72.0 * s->unitsPerInch);
  // NaN would pass through the clamp, so it is replaced first. The clamp then keeps the negated
  // height within 16 bits.
  if (!std::isfinite(height)) height = 0;
  height = std::clamp(height, -32767.0, 32767.0);
  // Stored even if creating the font fails below.
  s->labelFontHeight = static_cast<float>(height);
  UtlRef<CQkLogicalFont> logical(new CQkLogicalFont);
  LOGFONT& lf = logical->font;
  // A negative lfHeight asks for the height of the characters rather than of the whole cell.
  lf.lfHeight = static_cast<int16_t>(-height);
  lf.lfWeight = bold ? 700 : 400;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfCharSet = 1;
  lf.lfOutPrecision = 4;
  lf.lfClipPrecision = 16;
  std::strncpy(lf.lfFaceName, face ? face : "", LF_FACESIZE - 1);
  CQkGdiFont* font = nullptr;
  int made = CQkGdiFont::Create(logical.get(), &font);
  if (made && surface) surface->SelectFont(font);
  // The reference from Create is given up after selection, whether or not there was a surface to
  // select the font into.
  if (font) font->ReleaseReference();
  return made;
}
