// The bar-chart primitive: ungrouped, stacked and side-by-side bars, and
// the adjacent bars of histograms with or without a stepped outline.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"

namespace {

bool Missing(float v) { return GsysIsMissingValue(v); }

int16_t HandleAt(std::span<const int16_t> handles, size_t k) { return k < handles.size() ? handles[k] : 0; }

// Draws bars one by one, setting the style only when the handle changes.
class BarPainter {
 public:
  BarPainter(CQkDrawingSurface* surface, bool outlined) : surface_(surface), outlined_(outlined) {}
  // The bar between x0 and x1 from y0 to y1, in data coordinates.
  void Bar(double x0, double x1, double y0, double y1, int16_t handle) {
    double a = QkGcMapAxis(0, x0), b = QkGcMapAxis(0, x1), c = QkGcMapAxis(1, y0), d = QkGcMapAxis(1, y1);
    if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) return;
    if (!styled_ || handle != handle_) {
      drawable_ = QkGcApplyFillStyle(surface_, handle, outlined_) != 0;
      styled_ = true;
      handle_ = handle;
    }
    if (!drawable_) return;
    int16_t left = QkGcSaturate(a), right = QkGcSaturate(b), bottom = QkGcSaturate(c), top = QkGcSaturate(d);
    POINT p[5] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}};
    surface_->DrawPolygon(p, 5);
  }

 private:
  CQkDrawingSurface* surface_;
  bool outlined_;
  bool styled_ = false, drawable_ = false;
  int16_t handle_ = 0;
};

// Bars stand on 0 unless 0 lies outside the Y range (or the axis is log).
double Base(const NumericsWork* s) {
  double lo = std::min(s->axisMinimum[1], s->axisMaximum[1]), hi = std::max(s->axisMinimum[1], s->axisMaximum[1]);
  if (s->axisLog[1] || 0 < lo || 0 > hi) return s->axisMinimum[1];
  return 0;
}

double SmallestSpacing(std::span<const float> x, size_t positions, const NumericsWork* s) {
  std::vector<double> v;
  for (size_t k = 0; k < positions; ++k)
    if (!Missing(x[k])) v.push_back(x[k]);
  std::sort(v.begin(), v.end());
  double best = INFINITY;
  for (size_t k = 1; k < v.size(); ++k)
    if (v[k] > v[k - 1]) best = std::min(best, v[k] - v[k - 1]);
  if (std::isfinite(best)) return best;
  double range = std::fabs(static_cast<double>(s->axisMaximum[0]) - s->axisMinimum[0]) / 10;
  return range > 0 ? range : 1;
}

void ErrorAt(double x, double end, float error) {
  if (Missing(error)) return;
  float e = std::fabs(error);
  QkGcErrorBar(static_cast<float>(x), static_cast<float>(x), static_cast<float>(x), static_cast<float>(end),
               static_cast<float>(end - e), static_cast<float>(end + e));
}

// Adjacent bars from the left edges; 111 adds one stepped outline.
void Histogram(CQkDrawingSurface* surface, std::span<const float> x, std::span<const float> y, size_t bars,
               int16_t code, bool outlined, const QkGcBarStyles& styles, float edgeWidth, double base) {
  auto right = [&](size_t k) -> double {
    if (edgeWidth > 0) return static_cast<double>(x[k]) + edgeWidth;
    if (k + 1 < x.size() && !Missing(x[k + 1])) return x[k + 1];
    // The last edge given: as wide as the bar before it.
    return k > 0 && !Missing(x[k - 1]) ? 2.0 * x[k] - x[k - 1] : x[k];
  };
  bool stepped = code == 111;
  int16_t handle = stepped || !outlined ? HandleAt(styles.fill, 0) : HandleAt(styles.both, 0);
  BarPainter painter(surface, outlined && !stepped);
  for (size_t k = 0; k < bars; ++k)
    if (!Missing(x[k]) && !Missing(y[k])) painter.Bar(x[k], right(k), base, y[k], handle);
  if (!stepped || !outlined) return;
  // Up the first edge, along each top and down the last edge.
  std::vector<POINT> outline;
  auto add = [&](double px, double py) {
    double dx = QkGcMapAxis(0, px), dy = QkGcMapAxis(1, py);
    if (std::isnan(dx) || std::isnan(dy)) return;
    POINT p{QkGcSaturate(dx), QkGcSaturate(dy)};
    if (outline.empty() || outline.back().x != p.x || outline.back().y != p.y) outline.push_back(p);
  };
  auto flush = [&] {
    if (outline.size() >= 2 && QkGcApplyFillStyle(surface, HandleAt(styles.outline, 0)))
      surface->DrawPolyline(outline.data(), static_cast<int>(outline.size()));
    outline.clear();
  };
  for (size_t k = 0; k < bars; ++k) {
    if (Missing(x[k]) || Missing(y[k])) {
      if (!outline.empty()) flush();
      continue;
    }
    if (outline.empty()) add(x[k], base);
    add(x[k], y[k]);
    add(right(k), y[k]);
    bool last = k + 1 == bars || Missing(x[k + 1]) || Missing(y[k + 1]);
    if (last) {
      add(right(k), base);
      flush();
    }
  }
}

}  // namespace

namespace {

// One traced line: the counts, kind, code and geometry, then the values.
void TraceBarChart(int32_t positions, std::span<const float> x, std::span<const float> y,
                   std::span<const float> error, int32_t bars, float width, int16_t kind, int16_t code, float gap) {
  if (!QkGcTracing()) return;
  char text[32];
  std::string line = "BarChart";
  auto add = [&](double v) {
    std::snprintf(text, sizeof text, " %.6g", v);
    line += text;
  };
  for (double v : {double(positions), double(bars), double(kind), double(code), double(width), double(gap)}) add(v);
  auto values = [&](const char* name, std::span<const float> v) {
    line += ' ';
    line += name;
    for (float f : v) add(f);
  };
  values("x", x);
  values("y", y);
  if (!error.empty()) values("e", error);
  QkGcTrace(line.c_str(), {});
}

}  // namespace

void QkGcBarChart(int32_t positions, std::span<const float> x, std::span<const float> y,
                  std::span<const float> error, int32_t bars, float width, int16_t kind, int16_t code,
                  const QkGcBarStyles& styles, float gap, float edgeWidth) {
  TraceBarChart(positions, x, y, error, bars, width, kind, code, gap);
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface || positions <= 0 || bars <= 0) return;
  NumericsWork* s = QkGcState();
  bool outlined = kind < 10;
  kind = static_cast<int16_t>(kind % 10);
  size_t p = std::min<size_t>(static_cast<size_t>(positions), x.size());
  size_t n = std::min<size_t>(static_cast<size_t>(bars), y.size());
  double base = Base(s);
  if (code == 11 || code == 111) {
    Histogram(surface, x, y, std::min(p, n), code, outlined, styles, edgeWidth, base);
    return;
  }
  if (p == 0) return;
  // One X a bar (the long layout) puts the values position by position:
  // bar k·series + i is series i at position k. Else X holds the positions
  // and the values go series after series.
  const bool perBarX = n > static_cast<size_t>(positions) && x.size() >= n;
  if (perBarX) p = static_cast<size_t>(positions);
  size_t series = std::max<size_t>(1, n / p);
  std::vector<float> at(p);
  for (size_t k = 0; k < p; ++k) at[k] = perBarX ? x[k * series] : x[k];
  double slot = (std::isfinite(width) && width > 0 ? width : 1) * SmallestSpacing(at, p, s);
  bool perBar = code == 1000;
  auto handleOf = [&](size_t index) -> int16_t {
    if (!perBar) return 0;
    return outlined ? HandleAt(styles.both, index) : HandleAt(styles.fill, index);
  };
  BarPainter painter(surface, outlined);
  std::vector<std::pair<double, double>> errors;  // where error bars go, after the bars
  std::vector<float> errorValues;
  for (size_t k = 0; k < p; ++k) {
    // A missing position or height draws no bar; its slot stays, and a
    // stack goes on over it.
    double stack = base;
    for (size_t i = 0; i < series; ++i) {
      size_t v = perBarX ? k * series + i : i * p + k;
      float position = perBarX ? (v < x.size() ? x[v] : kGsysMissing) : at[k];
      if (v >= n || Missing(position) || Missing(y[v])) continue;
      double x0 = position - slot / 2, x1 = position + slot / 2, y0 = base, y1 = y[v];
      if (kind == 1) {
        y0 = stack;
        y1 = stack + y[v];
        stack = y1;
      } else if (kind == 2) {
        double each = slot / static_cast<double>(series);
        double empty = std::isfinite(gap) ? std::clamp<double>(gap, 0, 0.99) * each : 0;
        x0 = position - slot / 2 + each * static_cast<double>(i) + empty / 2;
        x1 = x0 + each - empty;
      }
      painter.Bar(x0, x1, y0, y1, handleOf(k * series + i));
      if (v < error.size()) {
        errors.push_back({(x0 + x1) / 2, y1});
        errorValues.push_back(error[v]);
      }
    }
  }
  if (errors.empty()) return;
  QkGcApplyLine();
  for (size_t k = 0; k < errors.size(); ++k) ErrorAt(errors[k].first, errors[k].second, errorValues[k]);
}
