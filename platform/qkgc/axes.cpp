// The axes of the present system: line, ticks, grid lines and labels.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>
#include <vector>

#include "internal.h"

namespace {

// Index 0 holds the X axis labels and 1 the Y axis labels. An empty list means the numbers
// themselves are formatted.
std::vector<std::string> g_custom[2];

// Grows the box kept in the shared state. It relies on QkGcDrawAxis having set that box inside out
// first, so that the first point added sets all four sides.
struct Box {
  NumericsWork* s;
  void Add(POINT p) {
    s->boxLeft = std::min(s->boxLeft, p.x);
    s->boxRight = std::max(s->boxRight, p.x);
    s->boxBottom = std::min(s->boxBottom, p.y);
    s->boxTop = std::max(s->boxTop, p.y);
  }
};

// The device point at position t along the axis and offset d across it
// (d < 0 is outside: below the X axis, left of the Y axis).
POINT At(const NumericsWork* s, int axis, double t, double d) {
  double base = axis == 0 ? s->frameY : s->frameX;
  if (axis == 0) return {QkGcSaturate(t), QkGcSaturate(base + d)};
  return {QkGcSaturate(base + d), QkGcSaturate(t)};
}

void Line(CQkDrawingSurface* surface, Box& box, POINT a, POINT b) {
  POINT p[2] = {a, b};
  surface->DrawPolyline(p, 2);
  box.Add(a);
  box.Add(b);
}

// Style 1 runs from the axis outward, 2 from the axis into the frame, and 3 crosses it by the
// length on both sides. Other styles draw nothing.
void Tick(CQkDrawingSurface* surface, Box& box, const NumericsWork* s, int axis, double t, int16_t style,
          float length) {
  if (style < 1 || style > 3 || length <= 0) return;
  double from = style == 2 ? 0 : -length, to = style == 1 ? 0 : length;
  if (style == 1) std::swap(from, to);  // from the axis outward
  Line(surface, box, At(s, axis, t, from), At(s, axis, t, to));
}

// Values come out ascending even on a reversed axis. A log axis gives the powers of ten in range:
// 0.5 to 200 yields 1, 10 and 100.
std::vector<double> Majors(const NumericsWork* s, int axis) {
  std::vector<double> values;
  double lo = s->axisMinimum[axis], hi = s->axisMaximum[axis];
  if (lo > hi) std::swap(lo, hi);
  if (s->axisLog[axis]) {
    // Written as a negation so that NaN limits are refused along with zero and negative ones.
    if (!(lo > 0) || !(hi > 0)) return values;
    for (int k = static_cast<int>(std::ceil(std::log10(lo) - 1e-6)); k <= std::floor(std::log10(hi) + 1e-6); ++k)
      values.push_back(std::pow(10.0, k));
    return values;
  }
  double first = s->axisFirst[axis], step = s->axisStep[axis], last = s->axisLast[axis];
  if (!(step > 0) || !std::isfinite(first) || !std::isfinite(last)) return values;
  // Multiplying by k keeps rounding errors from adding up, and the cap bounds the loop when the
  // step is tiny against the range.
  for (int k = 0; k < 10000; ++k) {
    double v = first + k * step;
    // With step 2 and last 10 the limit is 10.000002, so a final tick that rounds slightly above
    // 10 is kept.
    if (v > last + 1e-6 * step) break;
    values.push_back(v);
  }
  return values;
}

// On a linear axis these lie only between neighbouring majors: majors 0 and 10 with 5 divisions
// give 2, 4, 6 and 8.
std::vector<double> Minors(const NumericsWork* s, int axis, const std::vector<double>& majors) {
  std::vector<double> values;
  double lo = s->axisMinimum[axis], hi = s->axisMaximum[axis];
  if (lo > hi) std::swap(lo, hi);
  if (s->axisLog[axis]) {
    if (!(lo > 0) || !(hi > 0)) return values;
    // Starts in the decade that holds the lower limit, so the range test below must drop what
    // falls outside: 30 to 200 gives 30, 40 up to 90, then 200.
    for (int k = static_cast<int>(std::floor(std::log10(lo))); k <= std::floor(std::log10(hi)); ++k)
      for (int m = 2; m <= 9; ++m) {
        double v = m * std::pow(10.0, k);
        if (v >= lo * (1 - 1e-6) && v <= hi * (1 + 1e-6)) values.push_back(v);
      }
    return values;
  }
  int divisions = s->minorDivisions;
  double step = s->axisStep[axis];
  if (divisions < 2 || !(step > 0)) return values;
  for (size_t i = 0; i + 1 < majors.size(); ++i)
    for (int j = 1; j < divisions; ++j) values.push_back(majors[i] + j * step / divisions);
  return values;
}

}  // namespace

// Numbers are formatted as in the C locale whatever the host set.
std::string QkGcFormatNumber(const char* format, double value) {
  // Created once and kept for later calls. uselocale switches the calling thread alone, so the
  // previous locale must be put back before returning.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
  char text[64];
  // The format comes from the axis's own format builder or a stored
  // format text; only a single number conversion is accepted.
  std::string f = format && *format ? format : "%g";
  size_t percent = f.find('%');
  // A second percent sign, even an escaped one, or a letter of another conversion in the trailing
  // text makes the number fall back to %g: "%.2f km" passes, "%g sec" does not.
  bool single = percent != std::string::npos && f.find('%', percent + 1) == std::string::npos &&
                f.find_first_of("eEfgG", percent) != std::string::npos &&
                f.find_first_of("sndiouxXcp*", percent) == std::string::npos;
  std::snprintf(text, sizeof text, single ? f.c_str() : "%g", value);
  if (previous) uselocale(previous);
  return text;
}

// The texts are copied, and an empty span brings the formatted numbers back.
void QkGcSetCustomLabels(int axis, std::span<const std::string> texts) {
  g_custom[axis & 1].assign(texts.begin(), texts.end());
}

const std::vector<std::string>& QkGcCustomLabels(int axis) { return g_custom[axis & 1]; }

void QkGcDrawAxis(int axis) {
  axis &= 1;
  CQkDrawingSurface* surface = QkGcSurface();
  NumericsWork* s = QkGcState();
  // Set before the surface test, so without a surface the box stays inside out, not left over from
  // an earlier drawing.
  s->boxLeft = s->boxBottom = 32767;
  s->boxRight = s->boxTop = -32767;
  if (!surface) return;
  Box box{s};
  double start = axis == 0 ? s->frameX : s->frameY;
  double extent = axis == 0 ? s->frameWidth : s->frameHeight;
  double across = axis == 0 ? s->frameHeight : s->frameWidth;
  Line(surface, box, At(s, axis, start, 0), At(s, axis, start + extent, 0));

  std::vector<double> majors = Majors(s, axis);
  // Runs parallel to majors. Unmappable values stay in as NaN so that index k still finds its own
  // label.
  std::vector<double> positions;
  for (double v : majors) {
    double t = QkGcMapAxis(axis, v);
    positions.push_back(t);
    if (!std::isnan(t)) Tick(surface, box, s, axis, t, s->majorTickStyle, s->majorTickLength);
  }
  for (double v : Minors(s, axis, majors)) {
    double t = QkGcMapAxis(axis, v);
    if (!std::isnan(t)) Tick(surface, box, s, axis, t, s->minorTickStyle, s->minorTickLength);
  }
  // Grid lines pass through Line too, so they stretch the box across the frame.
  if (axis == 0 ? s->majorGridX : s->majorGridY)
    for (double t : positions)
      if (!std::isnan(t)) Line(surface, box, At(s, axis, t, 0), At(s, axis, t, across));

  // Labels stand outside the outer tick ends.
  double out = s->majorTickStyle == 1 || s->majorTickStyle == 3 ? s->majorTickLength : 0;
  const char* format = s->axisLog[axis] ? "%g" : s->axisFormat[axis];
  for (size_t k = 0; k < majors.size(); ++k) {
    if (std::isnan(positions[k])) continue;
    // A custom list labels the first majors; those after it stay bare.
    const std::vector<std::string>& custom = g_custom[axis];
    if (!custom.empty() && k >= custom.size()) continue;
    std::string text = custom.empty() ? QkGcFormatNumber(format, majors[k]) : custom[k];
    SIZE size{0, 0};
    surface->GetTextExtent(text, &size, 0);
    // The offset is to the text's lower edge, hence the extra height: with out 10, gap 5 and
    // height 20 the text spans -35 to -15.
    POINT at = axis == 0 ? At(s, 0, positions[k] - size.cx / 2.0, -out - s->labelGap - size.cy)
                         : At(s, 1, positions[k] - size.cy / 2.0, -out - s->labelGap - size.cx);
    box.Add(at);
    box.Add({QkGcSaturate(at.x + static_cast<double>(size.cx)), QkGcSaturate(at.y + static_cast<double>(size.cy))});
    // Colour -1 hides the text, but its extent has already been counted in the box.
    if (s->labelColor != -1) surface->DrawText(text, &at, 0);
  }
}

void QkGcDrawAxes() {
  QkGcDrawAxis(0);
  NumericsWork* s = QkGcState();
  // Drawing the Y axis resets the shared box, so the X axis's box is saved first and merged
  // afterwards.
  int16_t box[4] = {s->boxLeft, s->boxBottom, s->boxRight, s->boxTop};
  QkGcDrawAxis(1);
  // The pair's box holds both axes.
  s->boxLeft = std::min(s->boxLeft, box[0]);
  s->boxBottom = std::min(s->boxBottom, box[1]);
  s->boxRight = std::max(s->boxRight, box[2]);
  s->boxTop = std::max(s->boxTop, box[3]);
}
