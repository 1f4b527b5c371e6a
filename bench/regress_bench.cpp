// The statistics commands on long columns: Regress with predictions and
// residuals should take the same time per row (s_per_row) from 10^4 to 10^6
// rows, Stats and Frequencies (which sort for the median and the distinct
// values) the same time per n log n. Each group's baseline reads the columns
// once, so the ratios say how many passes a command costs.
//
// With QUVA_REGRESS_CSV set, the 10^6 rows of the regression are also written
// there as a CSV (y, x1, x2, x3) for scripts/bench to time another program on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

// Sheet Bench's columns x1, x2, x3 and y of n fixed-seed rows:
// y = 1 + 2 x1 - x2 + 0.5 x3 + noise.
void FillSheet(int32_t n) {
  static int32_t filled = -1;
  if (filled == n) return;
  BenchScriptContext();
  const int32_t sheet = FetchCurrentDataSheet();
  std::mt19937 rng(20240613);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<std::vector<float>> columns(4, std::vector<float>(size_t(n)));
  for (int32_t r = 0; r < n; ++r) {
    float x1 = normal(rng), x2 = normal(rng), x3 = normal(rng);
    columns[0][size_t(r)] = x1;
    columns[1][size_t(r)] = x2;
    columns[2][size_t(r)] = x3;
    columns[3][size_t(r)] = 1.0f + 2.0f * x1 - x2 + 0.5f * x3 + 0.1f * normal(rng);
  }
  const char* names[] = {"x1", "x2", "x3", "y"};
  for (int c = 0; c < 4; ++c) {
    int found = DsFindColumnByName(sheet, names[c]);
    int16_t column = static_cast<int16_t>(found > 0 ? found : 0);
    WriteArrayToCol(static_cast<int16_t>(sheet), &column, n, columns[size_t(c)].data(), 'F');
    DsSetColumnName(sheet, column, names[c]);
  }
  if (const char* path = std::getenv("QUVA_REGRESS_CSV"); path && n == 1000000) {
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "y,x1,x2,x3\n");
      for (int32_t r = 0; r < n; ++r)
        std::fprintf(out, "%.9g,%.9g,%.9g,%.9g\n", columns[3][size_t(r)], columns[0][size_t(r)],
                     columns[1][size_t(r)], columns[2][size_t(r)]);
      std::fclose(out);
    }
  }
  filled = n;
}

// Sums every value of the four columns: one read of what a command reads.
double ReadColumns() {
  const int32_t sheet = FetchCurrentDataSheet();
  double total = 0.0;
  for (const char* name : {"x1", "x2", "x3", "y"}) {
    const COL* column = DsGetColumn(sheet, DsFindColumnByName(sheet, name));
    for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
      const auto* values = static_cast<const float*>(DsLockBlockForReading(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) total += values[k];
      DsUnlockBlock(column, b);
    }
  }
  return total;
}

void SetCounters(benchmark::State& state, int32_t rows, bool logarithmic) {
  state.SetComplexityN(rows);
  const double n = logarithmic ? double(rows) * std::log2(double(rows)) : double(rows);
  state.counters[logarithmic ? "s_per_nlogn" : "s_per_row"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunScript(benchmark::State& state, const char* text, bool logarithmic) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  FillSheet(rows);
  BenchScript script(text);
  for (auto _ : state) script.Run();
  SetCounters(state, rows, logarithmic);
}

void Baseline(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  FillSheet(rows);
  for (auto _ : state) benchmark::DoNotOptimize(ReadColumns());
  SetCounters(state, rows, false);
}

void Regress(benchmark::State& state) { RunScript(state, "Regress y {x1 x2 x3} Predicted Residuals;", false); }
void Stats(benchmark::State& state) { RunScript(state, "Stats {x1};", true); }
void Frequencies(benchmark::State& state) { RunScript(state, "Frequencies {x1};", true); }

BENCHMARK(Baseline)->Name("regress/baseline_read_columns")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Regress)->Name("regress/Regress")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline)->Name("describe/baseline_read_columns")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Stats)->Name("describe/Stats")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(Frequencies)->Name("describe/Frequencies")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
