// Lines, markers, symbols, segments and error bars in data coordinates.
#include <cmath>
#include <vector>

#include "internal.h"
#include "qkgsys.h"
#include "qkutl.h"

// Draws lines, symbols, segments and error bars on the task's current surface, taking colours,
// widths and sizes from the shared state. Points go from data to device coordinates through
// QkGcMap, or through a pair of QkGcAxisMap objects for long lines. QkGcPolyline and QkGcMarkers
// share one routine, in which the sign of the frequency chooses between a joined line and symbols.
// The state's line is put on the surface before drawing, because contour and fill code change the
// same settings.
CQkDrawingSurface* QkGcSurface() {
  QkTaskData* task = UtlGetTaskData();
  return task ? task->pCurrentSurface : nullptr;
}

void QkGcApplyLine() {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  NumericsWork* s = QkGcState();
  QkColorIndex color = static_cast<QkColorIndex>(s->lineColor);
  surface->SetLineWidth(&s->penWidth);
  surface->SetLineColor(&color);
  surface->SetLineStyle(&s->lineStyle);
}

namespace {

void Stroke(CQkDrawingSurface* surface, POINT a, POINT b) {
  POINT line[2] = {a, b};
  surface->DrawPolyline(line, 2);
}

// A closed symbol: filled when its kind says so or switch B is on, in
// colour 2; hollow otherwise.
void Closed(CQkDrawingSurface* surface, bool filled) {
  NumericsWork* s = QkGcState();
  // Pattern 0 fills and -1 leaves the symbol hollow, in which case the fill colour is not touched.
  int16_t pattern = filled || s->switchB ? 0 : -1;
  QkColorIndex color = static_cast<QkColorIndex>(s->fillColor);
  surface->SetFillPattern(&pattern);
  if (pattern == 0) surface->SetFillColor(&color);
}

// The drawing under QkGcPolyline and QkGcMarkers, untraced.
void PolylineOrMarkers(std::span<const float> x, std::span<const float> y, int16_t frequency, int32_t* counter);

}  // namespace

void QkGcSymbol(float x, float y) {
  CQkDrawingSurface* surface = QkGcSurface();
  POINT c;
  if (!surface || !QkGcMap(x, y, &c)) return;
  NumericsWork* s = QkGcState();
  int kind = s->symbolKind;
  // Kinds 8 to 12 are the filled forms of 0 to 4, so 10 becomes a filled 2. Other kinds outside 0
  // to 7 fall back to the hollow square of kind 0, which switch B can still fill.
  bool filled = kind >= 8 && kind <= 12;
  if (filled) kind -= 8;
  if (kind < 0 || kind > 7) kind = 0;
  // Half the symbol's size, because the shapes are laid out from their centre.
  double h = s->symbolHeight * s->scale / 2;
  auto at = [&](double dx, double dy) { return POINT{QkGcSaturate(c.x + dx), QkGcSaturate(c.y + dy)}; };
  switch (kind) {
    case 0: {
      Closed(surface, filled);
      POINT p[5] = {at(-h, -h), at(h, -h), at(h, h), at(-h, h), at(-h, -h)};
      surface->DrawPolygon(p, 5);
      break;
    }
    case 1:
      Closed(surface, filled);
      surface->DrawCircle(&c, static_cast<float>(h));
      break;
    case 2:
    case 3: {
      Closed(surface, filled);
      double d = kind == 2 ? 1 : -1;  // y up: the apex above for "up"
      POINT p[4] = {at(0, d * h), at(h, -d * h), at(-h, -d * h), at(0, d * h)};
      surface->DrawPolygon(p, 4);
      break;
    }
    case 4: {
      Closed(surface, filled);
      POINT p[5] = {at(0, h), at(h, 0), at(0, -h), at(-h, 0), at(0, h)};
      surface->DrawPolygon(p, 5);
      break;
    }
    // Kinds 5 to 7 are bare strokes: a plus, a diagonal cross and both together. They have no
    // inside, so they skip Closed.
    case 5:
      Stroke(surface, at(-h, 0), at(h, 0));
      Stroke(surface, at(0, -h), at(0, h));
      break;
    case 6:
      Stroke(surface, at(-h, -h), at(h, h));
      Stroke(surface, at(-h, h), at(h, -h));
      break;
    case 7:
      Stroke(surface, at(-h, 0), at(h, 0));
      Stroke(surface, at(0, -h), at(0, h));
      Stroke(surface, at(-h, -h), at(h, h));
      Stroke(surface, at(-h, h), at(h, -h));
      break;
  }
}

void QkGcPolyline(std::span<const float> x, std::span<const float> y, int16_t frequency, int32_t* counter) {
  // Traced before drawing, so the counter is recorded with its value on entry.
  QkGcTracePoints("Polyline", x, y, {double(frequency), double(counter ? *counter : 0)});
  PolylineOrMarkers(x, y, frequency, counter);
}

namespace {

void PolylineOrMarkers(std::span<const float> x, std::span<const float> y, int16_t frequency, int32_t* counter) {
  size_t n = std::min(x.size(), y.size());
  // Lines and symbols draw in the state's line.
  QkGcApplyLine();
  // The counter goes on whether or not anything is drawn.
  if (frequency < 0) {
    // Widened first, because -32768 turns into 32768, which 16 bits cannot hold.
    int32_t f = -static_cast<int32_t>(frequency);
    int32_t local = 0;
    // The caller's counter carries the spacing over from one call to the next. With f 3, a counter
    // of 2 and five points, k runs from 2 to 6, so the second and fifth points get symbols and the
    // counter is left at 7.
    int32_t& k = counter ? *counter : local;
    for (size_t i = 0; i < n; ++i, ++k)
      if (k % f == 0) QkGcSymbol(x[i], y[i]);
    return;
  }
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  // The axis mapping is read from the state once here rather than again for every point.
  const QkGcAxisMap mapX(0), mapY(1);
  // A count must fit its 16-bit word: a longer run goes out in pieces that
  // share their end points.
  constexpr size_t kLongest = 32767;
  std::vector<POINT> run(std::min(n, kLongest));
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    int16_t px, py;
    if (mapX.Device(x[i], &px) && mapY.Device(y[i], &py)) {
      run[used].x = px;
      run[used].y = py;
      if (++used == kLongest) {
        surface->DrawPolyline(run.data(), static_cast<int>(used));
        // The last point sent starts the next piece, so the line has no gap. A run of 40000 points
        // goes out as 32767 and then 7234, the shared point counted twice.
        run[0] = run[used - 1];
        used = 1;
      }
    } else {
      // A point that does not map breaks the line instead of being bridged. A single point between
      // two gaps draws nothing.
      if (used >= 2) surface->DrawPolyline(run.data(), static_cast<int>(used));
      used = 0;
    }
  }
  if (used >= 2) surface->DrawPolyline(run.data(), static_cast<int>(used));
}

}  // namespace

void QkGcMarkers(std::span<const float> x, std::span<const float> y, int16_t frequency, int16_t order,
                 int32_t* counter) {
  QkGcTracePoints("Markers", x, y, {double(frequency), double(order), double(counter ? *counter : 0)});
  // Zero would select the joined line in the shared routine, so it is refused here along with
  // -32768.
  if (frequency == 0 || frequency == -32768) return;
  // The frequency is made negative whatever its sign, so 5 and -5 both put a symbol at every fifth
  // count.
  PolylineOrMarkers(x, y, static_cast<int16_t>(frequency < 0 ? frequency : -frequency), counter);
}

void QkGcSegment(float x1, float y1, float x2, float y2, int16_t mode) {
  QkGcTrace("Segment", {x1, y1, x2, y2, double(mode)});
  CQkDrawingSurface* surface = QkGcSurface();
  POINT a, b;
  // Both ends must map, or nothing is drawn.
  if (!surface || !QkGcMap(x1, y1, &a) || !QkGcMap(x2, y2, &b)) return;
  // In the state's line, whatever the surface last drew with.
  QkGcApplyLine();
  Stroke(surface, a, b);
}

void QkGcErrorBar(float x, float xLow, float xHigh, float y, float yLow, float yHigh) {
  QkGcTrace("ErrorBar", {x, xLow, xHigh, y, yLow, yHigh});
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  // In the state's line, whatever the surface last drew with.
  QkGcApplyLine();
  NumericsWork* s = QkGcState();
  double cap = s->symbolHeight * s->scale / 2;
  POINT a, b;
  // The two bars are independent: a bound that does not map drops its own bar and leaves the
  // other. Ends that meet on the same device coordinate draw neither bar nor caps.
  if (QkGcMap(x, yLow, &a) && QkGcMap(x, yHigh, &b) && (a.y != b.y)) {
    Stroke(surface, a, b);
    // A cap reaches half a symbol's height to both sides of the bar's end.
    for (POINT e : {a, b}) Stroke(surface, {QkGcSaturate(e.x - cap), e.y}, {QkGcSaturate(e.x + cap), e.y});
  }
  if (QkGcMap(xLow, y, &a) && QkGcMap(xHigh, y, &b) && (a.x != b.x)) {
    Stroke(surface, a, b);
    for (POINT e : {a, b}) Stroke(surface, {e.x, QkGcSaturate(e.y - cap)}, {e.x, QkGcSaturate(e.y + cap)});
  }
}
