// NonLinLS on long columns: the fit of a*exp(-b*x) + c should take the same
// time per row (s_per_row) from 10^4 to 10^6 rows, and one iteration should
// cost little more than its k + 1 = 4 model evaluations, the group's
// baseline (the one-pass normal equations are cheap beside the model).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Sheet Bench's x and y of n fixed-seed rows: y = 2 exp(-0.5 x) + 1 + noise.
void FillSheet(int32_t n) {
  static int32_t filled = -1;
  if (filled == n) return;
  BenchScriptContext();
  const int32_t sheet = FetchCurrentDataSheet();
  std::mt19937 rng(20241227);
  std::normal_distribution<float> normal(0.0f, 0.01f);
  std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int32_t r = 0; r < n; ++r) {
    x[size_t(r)] = 10.0f * float(r) / float(n);
    y[size_t(r)] = 2.0f * std::exp(-0.5f * x[size_t(r)]) + 1.0f + normal(rng);
  }
  const char* names[] = {"x", "y"};
  std::vector<float>* columns[] = {&x, &y};
  for (int c = 0; c < 2; ++c) {
    int found = DsFindColumnByName(sheet, names[c]);
    int16_t column = static_cast<int16_t>(found > 0 ? found : 0);
    WriteArrayToCol(static_cast<int16_t>(sheet), &column, n, columns[c]->data(), 'F');
    DsSetColumnName(sheet, column, names[c]);
  }
  filled = n;
}

std::string Fit(int iterations) {
  return "NonLinLS DependentVariable = y, Model = {a*exp(-b*x) + c}, Parameters = {a = 1, b = 0.3, c = 0.5}, "
         "ObjectiveFunctionTolerance = 1e-30, ParameterTolerance = 1e-30, PartialDerivativeTolerance = 1e-30, "
         "OutputIterationToScreen = no, MaximumIterations = " +
         std::to_string(iterations) + ";";
}

void SetCounters(benchmark::State& state, int32_t rows) {
  state.SetComplexityN(rows);
  state.counters["s_per_row"] =
      benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunScript(benchmark::State& state, const std::string& text) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  FillSheet(rows);
  BenchScript script(text);
  for (auto _ : state) script.Run();
  SetCounters(state, rows);
}

// Four evaluations of the model alone.
void Baseline(benchmark::State& state) {
  RunScript(state, "FLOAT a = 2, b = 0.5, c = 1; FLOATCOL m = a*exp(-b*x) + c; m = a*exp(-b*x) + c; "
                   "m = a*exp(-b*x) + c; m = a*exp(-b*x) + c;");
}

void NonLinLS(benchmark::State& state) { RunScript(state, Fit(5)); }

// One iteration: a fit of five iterations less one of none, over five.
void OneIteration(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  FillSheet(rows);
  BenchScript none(Fit(0));
  BenchScript five(Fit(5));
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto start = Clock::now();
    none.Run();
    auto middle = Clock::now();
    five.Run();
    auto end = Clock::now();
    const double seconds = std::chrono::duration<double>((end - middle) - (middle - start)).count() / 5.0;
    state.SetIterationTime(seconds > 0.0 ? seconds : 1e-9);
  }
  SetCounters(state, rows);
}

BENCHMARK(Baseline)->Name("nls/baseline_four_model_evaluations")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(OneIteration)->Name("nls/one_iteration")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NonLinLS)->Name("nls/NonLinLS")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
