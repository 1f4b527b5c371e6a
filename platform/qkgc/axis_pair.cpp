// The axis pair: lines, ticks, grids and labels of one horizontal and one
// vertical axis, as the 2D axes and their labels set the state up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "internal.h"

std::string QkGcFormatNumber(const char* format, double value);

namespace {

struct Pass {
  NumericsWork* s;
  CQkDrawingSurface* surface;
  int d;        // 0 horizontal, 1 vertical
  double line;  // the line's device coordinate across the axis
  int out;      // +1: the outside is up or right

  void Widen(double x, double y) {
    int16_t px = QkGcSaturate(x), py = QkGcSaturate(y);
    int16_t* box = s->axisBox[d];
    box[0] = std::min(box[0], px);
    box[1] = std::max(box[1], px);
    box[2] = std::min(box[2], py);
    box[3] = std::max(box[3], py);
  }
  // The point t along the axis and a across it.
  POINT At(double t, double a) const {
    return d == 0 ? POINT{QkGcSaturate(t), QkGcSaturate(a)} : POINT{QkGcSaturate(a), QkGcSaturate(t)};
  }
  void Segment(double t0, double a0, double t1, double a1) {
    POINT p[2] = {At(t0, a0), At(t1, a1)};
    if (surface) surface->DrawPolyline(p, 2);
    Widen(p[0].x, p[0].y);
    Widen(p[1].x, p[1].y);
  }
  void Tick(double t, int16_t style, double length) {
    if (style < 1 || style > 3 || !(length > 0)) return;
    double from = style == 2 ? 0 : out * length, to = style == 1 ? 0 : -out * length;
    if (style == 3) from = out * length;
    Segment(t, line + from, t, line + to);
  }
};

std::vector<double> Majors(const QkGcAxisSpec& a) {
  std::vector<double> v;
  double lo = std::min(a.minimum, a.maximum), hi = std::max(a.minimum, a.maximum);
  if (a.logarithmic) {
    if (!(lo > 0) || !(hi > 0)) return v;
    for (int k = static_cast<int>(std::ceil(std::log10(lo) - 1e-6)); k <= std::floor(std::log10(hi) + 1e-6); ++k)
      v.push_back(std::pow(10.0, k));
    return v;
  }
  if (!(a.step > 0) || !std::isfinite(a.first) || !std::isfinite(a.last)) return v;
  for (int k = 0; k < 32767; ++k) {
    double x = a.first + static_cast<double>(k) * a.step;
    if (x > a.last + 1e-6 * a.step) break;
    v.push_back(x);
  }
  return v;
}

std::vector<double> Minors(const QkGcAxisSpec& a, const std::vector<double>& majors, int divisions) {
  std::vector<double> v;
  if (a.logarithmic) {
    double lo = std::min(a.minimum, a.maximum), hi = std::max(a.minimum, a.maximum);
    if (!(lo > 0) || !(hi > 0) || divisions < 1) return v;
    for (int k = static_cast<int>(std::floor(std::log10(lo))); k <= std::floor(std::log10(hi)); ++k)
      for (int m = 2; m <= 9; ++m) {
        double x = m * std::pow(10.0, k);
        if (x >= lo * (1 - 1e-6) && x <= hi * (1 + 1e-6)) v.push_back(x);
      }
    return v;
  }
  if (divisions < 2) return v;
  for (size_t i = 0; i + 1 < majors.size(); ++i)
    for (int j = 1; j < divisions; ++j) v.push_back(majors[i] + j * (majors[i + 1] - majors[i]) / divisions);
  return v;
}

void Lines(Pass& p, const QkGcAxisSpec& a, const QkGcAxisMap& map) {
  NumericsWork* s = p.s;
  double start = p.d == 0 ? s->frameX : s->frameY;
  double extent = p.d == 0 ? s->frameWidth : s->frameHeight;
  double across = p.d == 0 ? s->frameHeight : s->frameWidth;
  QkColorIndex colour = s->frameColor;
  if (p.surface) {
    p.surface->SetLineColor(&colour);
    p.surface->SetLineWidth(&s->penWidth);
    p.surface->SetLineStyle(&s->lineStyle);
  }
  p.Segment(start, p.line, start + extent, p.line);
  std::vector<double> majors = Majors(a);
  std::vector<double> minors = Minors(a, majors, s->minorCount[p.d]);
  for (double v : majors)
    if (double t = map.Map(v); !std::isnan(t)) p.Tick(t, s->majorTickStyle, s->majorTickLength);
  for (double v : minors)
    if (double t = map.Map(v); !std::isnan(t)) p.Tick(t, s->minorTickStyle, s->minorTickLength);
  // Grids run from the plot's edge, the offset word back from the line,
  // across the frame.
  double from = p.line + s->axisOffset[p.d], to = from - p.out * across;
  auto grid = [&](const std::vector<double>& values, int16_t style) {
    if (p.surface) p.surface->SetLineStyle(&style);
    for (double v : values)
      if (double t = map.Map(v); !std::isnan(t)) p.Segment(t, from, t, to);
  };
  if (p.d == 0 ? s->majorGridX : s->majorGridY) grid(majors, s->majorGridStyle[p.d]);
  if (s->minorGrid[p.d]) grid(minors, s->minorGridStyle[p.d]);
  if (p.surface) p.surface->SetLineStyle(&s->lineStyle);
}

// A font made from the surface's current one, selected while it is wanted
// and released after.
class MadeFont {
 public:
  MadeFont(CQkGdiFont* base, int height, int escapement) {
    if (!base) return;
    CQkLogicalFont description(base->description);
    LOGFONT& lf = description.font;
    if (height > 0) lf.lfHeight = static_cast<int16_t>(-height);
    lf.lfEscapement = lf.lfOrientation = static_cast<int16_t>(escapement);
    CQkGdiFont::Create(&description, &font_);
  }
  ~MadeFont() { QkHandOut<CQkGdiFont>(&font_, nullptr); }
  MadeFont(const MadeFont&) = delete;
  MadeFont& operator=(const MadeFont&) = delete;
  CQkGdiFont* get() const { return font_; }

 private:
  CQkGdiFont* font_ = nullptr;
};

void Labels(Pass& p, const QkGcAxisSpec& a, const QkGcAxisMap& map, const std::vector<std::string>& custom) {
  NumericsWork* s = p.s;
  std::vector<double> majors = Majors(a);
  double gap = std::fabs(static_cast<double>(
      p.out > 0 ? s->labelOffset[p.d] : (p.d == 0 ? s->xLine : s->yLine)));
  // Without a surface the labels have no extent and are not drawn.
  bool draw = s->labelColor != -1 && p.surface;
  if (draw) {
    QkColorIndex colour = s->labelColor;
    p.surface->SetTextColor(&colour);
  }
  int16_t widest = 0, tallest = 0;
  bool powers = a.logarithmic && s->labelStyle[p.d] == 3;
  // Labels turn counter-clockwise on the page by their angle; the surface's
  // escapement turns from +x toward -y, down a page whose y runs up.
  CQkGdiFont* labelFont = nullptr;
  if (p.surface) p.surface->GetFont(&labelFont);
  int angle = s->labelAngle[p.d] % 360;
  // The text height is the label font's; the exponent has a font of its own
  // at the factor times that height.
  const int textHeight = labelFont ? std::abs(static_cast<int>(labelFont->description.font.lfHeight)) : 0;
  const int upright = labelFont ? labelFont->description.font.lfEscapement : 0;
  MadeFont turned(angle != 0 ? labelFont : nullptr, 0, upright - angle * 10);
  // A label that cannot be turned is measured as it is drawn.
  if (p.surface && !turned.get()) angle = 0;
  double c = 1, sn = 0;
  switch ((angle + 360) % 360) {
    case 0: break;
    case 90: c = 0, sn = 1; break;
    case 180: c = -1, sn = 0; break;
    case 270: c = 0, sn = -1; break;
    default: c = std::cos(angle * 3.14159265358979323846 / 180), sn = std::sin(angle * 3.14159265358979323846 / 180);
  }
  const int exponentHeight = std::max(1, static_cast<int>(static_cast<double>(s->labelFactor) * textHeight));
  MadeFont exponentFont(powers ? labelFont : nullptr, exponentHeight, upright - angle * 10);
  CQkGdiFont* textFont = turned.get() ? turned.get() : labelFont;
  if (textFont != labelFont) p.surface->SelectFont(textFont);
  for (size_t k = 0; k < majors.size(); ++k) {
    double t = map.Map(majors[k]);
    if (std::isnan(t)) continue;
    // A custom list labels the first majors; those after it stay bare.
    if (!custom.empty() && k >= custom.size()) break;
    std::string text, exponent;
    if (!custom.empty()) {
      text = custom[k];
    } else if (powers) {
      text = "10";
      char e[16];
      std::snprintf(e, sizeof e, "%d", static_cast<int>(std::lround(std::log10(majors[k]))));
      exponent = e;
    } else {
      text = QkGcLabelText(s->formatP[p.d], s->formatQ[p.d], a.logarithmic ? "%g" : a.format, majors[k]);
    }
    SIZE size{0, 0}, raised{0, 0};
    if (p.surface) p.surface->GetTextExtent(text, &size, 0);
    const bool ownExponent = !exponent.empty() && exponentFont.get();
    if (p.surface && !exponent.empty()) {
      if (ownExponent) p.surface->SelectFont(exponentFont.get());
      p.surface->GetTextExtent(exponent, &raised, 0);
      if (ownExponent) p.surface->SelectFont(textFont);
    }
    // The text's box about its baseline's start, the foot a fifth of its
    // height below; a raised exponent may reach above it.
    const double h = size.cy, rise = h * static_cast<double>(s->labelFactor) / 2;
    const double w = size.cx + raised.cx, foot = -h / 5;
    const double top = std::max(h + foot, exponent.empty() ? h + foot : rise + raised.cy * 0.8);
    // The turned box's extent is the label's.
    double bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    bool first = true;
    for (double u : {0.0, w})
      for (double v : {foot, top}) {
        const double x = u * c - v * sn, y = u * sn + v * c;
        bx0 = first ? x : std::min(bx0, x), bx1 = first ? x : std::max(bx1, x);
        by0 = first ? y : std::min(by0, y), by1 = first ? y : std::max(by1, y);
        first = false;
      }
    const double bw = bx1 - bx0, bh = by1 - by0;
    // Along the axis: the low end, the high end or the middle at the tick.
    double length = p.d == 0 ? bw : bh, thickness = p.d == 0 ? bh : bw;
    int16_t align = s->labelAlign[p.d];
    double low = align == 1 ? t : align == 2 ? t - length : t - length / 2;
    double nearEdge = p.line + p.out * gap, farEdge = nearEdge + p.out * thickness;
    double x0 = p.d == 0 ? low : std::min(nearEdge, farEdge), y0 = p.d == 0 ? std::min(nearEdge, farEdge) : low;
    p.Widen(x0, y0);
    p.Widen(x0 + bw, y0 + bh);
    widest = std::max<int16_t>(widest, QkGcSaturate(bw));
    tallest = std::max<int16_t>(tallest, QkGcSaturate(bh));
    if (!draw) continue;
    // Where the baseline starts so that the turned box lies at (x0, y0).
    const double sx = x0 - bx0, sy = y0 - by0;
    POINT baseline{QkGcSaturate(sx), QkGcSaturate(sy)};
    p.surface->DrawText(text, &baseline, 0);
    if (!exponent.empty()) {
      const double u = size.cx, v = rise;
      POINT up{QkGcSaturate(sx + u * c - v * sn), QkGcSaturate(sy + u * sn + v * c)};
      if (ownExponent) p.surface->SelectFont(exponentFont.get());
      p.surface->DrawText(exponent, &up, 0);
      if (ownExponent) p.surface->SelectFont(textFont);
    }
  }
  if (textFont != labelFont && labelFont) p.surface->SelectFont(labelFont);
  QkHandOut<CQkGdiFont>(&labelFont, nullptr);
  if (draw) p.surface->SetTextColor(nullptr);
  s->extentWidth = widest;
  s->extentHeight = tallest;
}

}  // namespace

const std::vector<std::string>& QkGcCustomLabels(int axis);

std::string QkGcLabelText(int16_t p, int16_t q, const char* tickFormat, double value) {
  char format[16];
  if (p == 1 && q >= 2) {
    std::snprintf(format, sizeof format, "%%.%df", std::min(q - 1, 20));
  } else if (p == 2) {
    if (q > 0)
      std::snprintf(format, sizeof format, "%%.%de", std::min<int>(q, 20));
    else
      std::snprintf(format, sizeof format, "%%e");
  } else if (p == 3) {
    std::snprintf(format, sizeof format, "%%g");
  } else {
    return QkGcFormatNumber(tickFormat, value);
  }
  return QkGcFormatNumber(format, value);
}

void QkGcSetFrameOrigin(float x, float y) {
  NumericsWork* s = QkGcState();
  s->frameX = QkGcSaturate(s->graphFrameX + static_cast<double>(s->scale) * x);
  s->frameY = QkGcSaturate(s->graphFrameY + static_cast<double>(s->scale) * y);
}

void QkGcSetFrameSize(float width, float height) {
  NumericsWork* s = QkGcState();
  s->frameWidth = QkGcSaturate(static_cast<double>(s->scale) * width);
  s->frameHeight = QkGcSaturate(static_cast<double>(s->scale) * height);
}

void QkGcDrawAxisPair(const QkGcAxisSpec& horizontal, const QkGcAxisSpec& vertical) {
  NumericsWork* s = QkGcState();
  QkGcSetAxisSystem(0, horizontal.logarithmic, horizontal.format ? horizontal.format : "", horizontal.minimum,
                    horizontal.maximum, horizontal.first, horizontal.step, horizontal.last);
  QkGcSetAxisSystem(1, vertical.logarithmic, vertical.format ? vertical.format : "", vertical.minimum,
                    vertical.maximum, vertical.first, vertical.step, vertical.last);
  // Without a surface the boxes are still measured.
  CQkDrawingSurface* surface = QkGcSurface();
  const QkGcAxisSpec* specs[2] = {&horizontal, &vertical};
  for (int d = 0; d < 2; ++d) {
    int lineBit = d == 0 ? 2 : 4, labelBit = d == 0 ? 8 : 16;
    bool lines = s->axisSelect == 0 || s->axisSelect == lineBit;
    bool labels = s->axisSelect == 0 || s->axisSelect == labelBit;
    if (!lines && !labels) continue;
    Pass p{s, surface, d, static_cast<double>(d == 0 ? s->frameY : s->frameX), s->labelSide == 1 ? 1 : -1};
    QkGcAxisMap map(d);
    if (lines) Lines(p, *specs[d], map);
    if (labels) Labels(p, *specs[d], map, QkGcCustomLabels(d));
  }
}
