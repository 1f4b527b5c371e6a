// The box plot's grouping and statistics as the number of groups grows:
// 16000 values in g = 4, 64, 1024 and 4000 groups. BM_BoxGroups/4000 should
// take at most twice as long as BM_BoxGroups/4. The baseline sorts the
// 16000 values once. Included by the fit plots' benchmark program.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "plots/box_plot.h"

namespace box_bench {

// 16000 fixed-seed values spread over g positions.
inline void Data(int groups, std::vector<float>* x, std::vector<float>* y) {
  std::mt19937 random(20261228);
  std::uniform_real_distribution<float> value(0.0f, 100.0f);
  x->resize(16000);
  y->resize(16000);
  for (size_t i = 0; i < x->size(); ++i) {
    (*x)[i] = float(1 + int(i) % groups) + 0.25f;
    (*y)[i] = value(random);
  }
}

inline void BoxGroups(benchmark::State& state) {
  std::vector<float> x, y;
  Data(int(state.range(0)), &x, &y);
  QkBoxSettings settings;
  QkBoxColumns out;
  for (auto _ : state) {
    QkComputeBoxes(x.data(), y.data(), int32_t(x.size()), settings, &out);
    benchmark::DoNotOptimize(out.info.data());
  }
  state.counters["boxes"] = double(out.info.size() / kQkBoxRecordSize);
}

inline void BoxGroupsBaseline(benchmark::State& state) {
  std::vector<float> x, y;
  Data(4, &x, &y);
  for (auto _ : state) {
    std::vector<float> sorted = y;
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
}

BENCHMARK(BoxGroupsBaseline)->Name("BM_BoxGroups/baseline");
BENCHMARK(BoxGroups)->Name("BM_BoxGroups")->Arg(4)->Arg(64)->Arg(1024)->Arg(4000);

}  // namespace box_bench
