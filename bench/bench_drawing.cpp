// Drawing through the surfaces against Qt itself, and how long paths scale.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

#include "qksurface.h"
#include "win/win.h"

namespace {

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
  Target(int w, int h) {
    window = CreateClientWindow(w, h);
    pair.Attach(GetDC(window));
    surface = new CQkDCSurface(&pair, nullptr, window);
    surface->AddReference();
  }
  ~Target() {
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

}  // namespace
