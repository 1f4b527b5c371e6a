// Drawing through the surfaces against Qt itself, and how long paths scale.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "qkoutline.h"
#include "qksurface.h"
#include "win/win.h"

namespace {

// A random walk from the middle, with steps of up to 20 pixels either way on each axis, held
// inside the given area. The seed is fixed, so for one area a shorter path is the beginning of a
// longer one, and the sizes of a scaling run share their shape.
std::vector<POINT> NoisyPath(size_t n, int width, int height) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-20, 20);
  std::vector<POINT> pts(n);
  int x = width / 2, y = height / 2;
  for (POINT& p : pts) {
    x = std::clamp(x + step(random), 0, width - 1);
    y = std::clamp(y + step(random), 0, height - 1);
    p = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }
  return pts;
}

// A window and a kind 1 DC surface on it, in pixels.
struct Target {
  // The surface is held by a plain pointer, so the reference taken here must be matched by the one
  // released in the destructor.
  Target(int w, int h) {
    window = CreateClientWindow(w, h);
    pair.Attach(GetDC(window));
    surface = new CQkDCSurface(&pair, nullptr, window);
    surface->AddReference();
  }
  ~Target() {
    // The surface draws on the window's DC, so it is released before the window is destroyed.
    surface->ReleaseReference();
    DestroyWindow(window);
  }
  void Finish() { benchmark::DoNotOptimize(WinWindowImage(window)->constBits()); }
  HWND window;
  CDC pair;
  CQkDCSurface* surface;
};

constexpr int kPolylinePoints = 10000;

void PolylineQPainter(benchmark::State& state) {
  std::vector<POINT> pts = NoisyPath(kPolylinePoints, 800, 600);
  std::vector<QPoint> qpts;
  for (POINT p : pts) qpts.emplace_back(p.x, p.y);
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    // The painter is opened and ended in each iteration, so its setup counts towards the baseline.
    // It is ended before the pixels are read, which completes the drawing.
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPolyline(qpts.data(), static_cast<int>(qpts.size()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(PolylineQPainter)->Name("BM_SurfacePolyline/baseline_qpainter");

void PolylineSurface(benchmark::State& state) {
  std::vector<POINT> pts = NoisyPath(kPolylinePoints, 800, 600);
  Target target(800, 600);
  for (auto _ : state) {
    target.surface->DrawPolyline(pts.data(), static_cast<int>(pts.size()));
    target.Finish();
  }
}
BENCHMARK(PolylineSurface)->Name("BM_SurfacePolyline/surface");

void LongPolyline(benchmark::State& state) {
  std::vector<POINT> pts = NoisyPath(static_cast<size_t>(state.range(0)), 1600, 1200);
  Target target(1600, 1200);
  for (auto _ : state) {
    target.surface->DrawPolyline(pts.data(), static_cast<int>(pts.size()));
    target.Finish();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(LongPolyline)->Name("BM_LongPolyline")->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

void DashedPath(benchmark::State& state) {
  // One point more than the argument, so that the argument counts segments: 1024 gives 1025
  // points, one MoveTo and 1024 LineTo calls.
  std::vector<POINT> pts = NoisyPath(static_cast<size_t>(state.range(0)) + 1, 1600, 1200);
  Target target(1600, 1200);
  int16_t style = 6, width = 10;
  target.surface->SetOutputKind(kQkOutputExact);
  target.surface->SetLineStyle(&style);
  target.surface->SetLineWidth(&width);
  for (auto _ : state) {
    target.surface->MoveTo(&pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) target.surface->LineTo(&pts[i]);
    target.Finish();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(DashedPath)->Name("BM_DashedPath")->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::oN);

// A DC surface that counts the points of the polygons it fills.
class CountingSurface : public CQkDCSurface {
 public:
  using CQkDCSurface::CQkDCSurface;
  // Adds up the point counts of the n polygons and then draws them as the base class does. The
  // total runs on for the life of the surface, so a count for one run needs a new surface.
  void DrawPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    for (int i = 0; i < n; ++i) points += c[i];
    CQkDCSurface::DrawPolyPolygon(p, c, n);
  }
  long points = 0;
};

// A run of 100 glyphs as outlines on an export metafile (kind 4): every
// glyph is resolved into hole-free polygons.
void ResolveGlyphRun(benchmark::State& state) {
  int em = static_cast<int>(state.range(0));
  std::string text;
  while (text.size() < 100) text += "ABDOPQRabdegopq08%&@";
  // The loop adds 20 characters at a time and stops at exactly 100, so this changes nothing now.
  // It keeps the run at 100 glyphs if the sample string changes length. The characters are ones
  // with enclosed areas, which gives the removal of holes work to do.
  text.resize(100);
  HDC attrib = CreateCompatibleDC(0);
  CQkLogicalFont f;
  f.font.lfHeight = static_cast<int16_t>(-em);
  f.font.lfWeight = FW_NORMAL;
  std::strcpy(f.font.lfFaceName, "Arial");
  UtlRef<CQkObject> outline(new CQkObject);
  long points = 0;
  for (auto _ : state) {
    CDC pair;
    // Output is recorded into a new metafile in each iteration, while the attribute DC is shared
    // by them all and deleted only after the loop.
    pair.m_hDC = CreateMetaFile(nullptr);
    pair.m_hAttribDC = attrib;
    auto* surface = new CountingSurface(&pair, nullptr, 0);
    surface->AddReference();
    surface->SetOutputKind(kQkOutputExport);
    surface->SetOutlineFont(outline.get());
    CQkGdiFont* font = nullptr;
    CQkGdiFont::Create(&f, &font);
    surface->SelectFont(font);
    POINT at{0, static_cast<int16_t>(em)};
    surface->DrawText(text, &at, 0);
    // Read before the reference is released, since that may destroy the surface. The surface is
    // new in each iteration, so this is the count of one run and not a running total.
    points = surface->points;
    surface->ReleaseReference();
    QkHandOut<CQkGdiFont>(&font, nullptr);
    // Closing the DC yields the metafile handle, which is then deleted. This comes after the
    // surface is released, as the surface draws on that DC.
    DeleteMetaFile(CloseMetaFile(pair.m_hDC));
  }
  DeleteDC(attrib);
  // The fit is over the points produced, not the em size, because the points are the measure of
  // the work and need not grow in step with the em.
  state.SetComplexityN(points);
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(ResolveGlyphRun)->Name("BM_ResolveGlyphRun")->RangeMultiplier(2)->Range(32, 1024)->Complexity(benchmark::oN);

// One ring that meets itself k times: a comb leads to a vertex that k thin
// fingers leave and come back to, and the way back curls once the other
// way round, so that each part cut off leaves a ring that turns through 0
// and is cut again.
std::vector<POINT> FingerRing(int k) {
  std::vector<POINT> p;
  auto add = [&](double x, double y) {
    p.push_back({static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))});
  };
  // The comb has k + 1 points, 25 apart, with y alternating between -15000 and -15400. For k =
  // 1024 it ends at x = -15000 + 25 * 1024 = 10600, well within int16_t.
  for (int i = 0; i <= k; ++i) add(-15000 + 25 * i, -15000 - 400 * (i % 2));
  add(0, 0);
  for (int i = 0; i < k; ++i) {
    // Fingers start 160 / k degrees apart and are 80 / k degrees wide, so the gaps are as wide as
    // the fingers and neighbours meet only at the origin. For k = 16 the first spans 10 to 15
    // degrees, the next 20 to 25, and the last 160 to 165.
    double a = (10 + 160.0 * i / k) * M_PI / 180, d = 80.0 / k * M_PI / 180;
    add(20000 * std::cos(a), 20000 * std::sin(a));
    add(20000 * std::cos(a + d), 20000 * std::sin(a + d));
    add(0, 0);
  }
  for (auto [x, y] : {std::pair{-20000, 0}, {-20000, -5000}, {-22000, -7000}, {-22000, -5500}, {-20000, -7500},
                      {-20000, -16000}, {-15000, -16000}})
    add(x, y);
  return p;
}

void SplitZigzag(benchmark::State& state) {
  int k = static_cast<int>(state.range(0));
  std::vector<POINT> ring = FingerRing(k);
  // The ring has 4k + 9 points: k + 1 in the comb, the origin, 3k in the fingers and 7 on the way
  // back. That is 73 for k = 16 and 4105 for k = 1024, so the count fits int16_t.
  int16_t count = static_cast<int16_t>(ring.size());
  int rings = 0;
  for (auto _ : state) {
    // Splitting changes the list in place, so each iteration builds a new one, and building it is
    // part of the time.
    QkRingList list;
    QkBuildRingList(ring.data(), &count, 1, &list);
    QkSplitSelfCrossings(&list);
    rings = list.rings;
  }
  state.SetComplexityN(k);
  state.counters["rings"] = rings;
}
// Without an argument, Complexity lets the library choose the curve that fits best, so no order of
// growth is assumed here.
BENCHMARK(SplitZigzag)->Name("BM_SplitZigzag")->RangeMultiplier(2)->Range(16, 1024)->Complexity();

}  // namespace
