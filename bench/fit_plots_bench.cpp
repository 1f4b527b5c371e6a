// The curve-fit plots as the data grow:
//   BM_LinearFitPlot/N   a straight-line fit of N fixed-seed points with a
//                        100-point curve and two bands, computed and painted
//                        onto a counting surface (the graphics output's call
//                        trace counts the calls); N from 10^4 to 10^6, O(N):
//                        the time per point should stay within 2x.
// The baseline fits 10^6 points by hand (sums in double, the 100-point line)
// and walks them in chunks of 100 as the paint does.
// With QUVA_PLOT_BENCH_BRIEF set every case takes at most 10^4 points.
// The box plot's grouping benchmark (box_groups.h) runs in this program too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "box_groups.h"
#include "plots/fit_plot.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qkgsys.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr int kBaselinePoints = 1000000;
int64_t g_calls = 0;

int Brief(int n) { return std::getenv("QUVA_PLOT_BENCH_BRIEF") ? std::min(n, 10000) : n; }

struct Data {
  std::vector<float> x, y;
};

Data Line(int n) {
  std::mt19937 random(46);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  Data d{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n))};
  for (size_t i = 0; i < d.x.size(); ++i) {
    d.x[i] = static_cast<float>(i) * 0.01f;
    d.y[i] = 3.0f + 0.5f * d.x[i] + noise(random);
  }
  return d;
}

void Count(const std::string&) { ++g_calls; }

// One LinearCFPlot of the data, bands 1 and 2 shown.
class Scene {
 public:
  explicit Scene(const Data& data) {
    UtlInit();
    DsInit();
    UtlGetTaskData()->pSharedContext = &work_;
    work_.scale = 1.0f;
    QkGcResetState();
    int16_t number = 0;
    CmdNewDataSheet("S", 1, &number);
    for (const char* name : {"x", "y"}) {
      const std::vector<float>& values = name[0] == 'x' ? data.x : data.y;
      const int column = DsAppendColumn(number, 'F');
      DsSetColumnName(number, column, name);
      for (size_t r = 0; r < values.size(); ++r) DsSetCellFloat(number, column, static_cast<int32_t>(r + 1), values[r]);
    }
    plot_ = dynamic_cast<CQkLinearCFPlot*>(CmdCreateObject(CmdGetTypeId("LinearCFPlot"), nullptr, "P", -1));
    plot_->AddReference();
    CString sheetName = "S", x = "x", y = "y";
    plot_->SetDataSheet(&sheetName);
    plot_->SetColumnText(0, &x);
    plot_->SetColumnText(1, &y);
    plot_->SyncChildItems();
    std::vector<CQkByConfBnd*> bands = QkBandChildren(*plot_);
    int16_t style = 1;
    for (size_t i = 0; i < 2 && i < bands.size(); ++i) bands[i]->SetBandLineStyle(&style);
    plot_->SyncSettings(0);
  }
  ~Scene() {
    plot_->ReleaseReference();
    UtlGetTaskData()->pSharedContext = nullptr;
    DsExit();
    UtlExit();
  }

  // The fit made stale, computed, and the plot painted.
  void Run() {
    plot_->InvalidateVector(0);
    plot_->UpdateStaleVectors();
    UtlRef<CQkCmdItem> item(plot_->CreateDrawer(nullptr));
    QkGcSetCallTrace(Count);
    dynamic_cast<CQkDrawer*>(item.get())->Paint(nullptr);
    QkGcSetCallTrace(nullptr);
  }

 private:
  NumericsWork work_{};
  CQkLinearCFPlot* plot_ = nullptr;
};

void LinearFitPlot(benchmark::State& state) {
  const int n = Brief(static_cast<int>(state.range(0)));
  Scene scene(Line(n));
  for (auto _ : state) scene.Run();
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["gc_calls"] = static_cast<double>(g_calls) / static_cast<double>(state.iterations());
  g_calls = 0;
}

// The line by hand over the same kind of data, and a walk in chunks of 100.
void Baseline(benchmark::State& state) {
  const int n = Brief(kBaselinePoints);
  const Data d = Line(n);
  std::vector<float> curve(100), chunk(200);
  for (auto _ : state) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < d.x.size(); ++i) {
      sx += d.x[i];
      sy += d.y[i];
      sxx += double(d.x[i]) * d.x[i];
      sxy += double(d.x[i]) * d.y[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), intercept = (sy - slope * sx) / n;
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<float>(intercept + slope * d.x.back() * i / 99.0);
    for (size_t i = 0; i < d.x.size(); i += 100) {
      const size_t m = std::min<size_t>(100, d.x.size() - i);
      std::copy_n(d.x.begin() + long(i), m, chunk.begin());
      std::copy_n(d.y.begin() + long(i), m, chunk.begin() + 100);
      benchmark::DoNotOptimize(chunk.data());
    }
    benchmark::DoNotOptimize(curve.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(Baseline)->Name("BM_LinearFitPlot/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(LinearFitPlot)
    ->Name("BM_LinearFitPlot")
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
