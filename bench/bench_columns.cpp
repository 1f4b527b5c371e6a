// Column assignment run as compiled scripts: a scalar into every cell of an
// unshared column beside std::fill over a vector of the same length, the
// assignment of one column to another for a short and a long column (no
// values are copied), and the fills after a column was shared: the first
// copies it, the second must cost no more than an unshared fill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

using Script = BenchScript;

std::string Name(const char* stem, int64_t rows) { return stem + std::to_string(rows); }

// Columns x, y and w of the length, made once per length.
void MakeColumns(int64_t rows) {
  static std::vector<int64_t> made;
  if (std::find(made.begin(), made.end(), rows) != made.end()) return;
  std::string n = std::to_string(rows);
  Script("FLOATCOL x" + n + "[" + n + "] = 1, y" + n + ", w" + n + "[" + n + "] = 2;").Run();
  made.push_back(rows);
}

void Bytes(benchmark::State& state, int64_t rows) { state.SetBytesProcessed(state.iterations() * rows * 4); }

void FillVector(benchmark::State& state) {
  std::vector<float> values(static_cast<size_t>(state.range(0)), 1.0f);
  for (auto _ : state) {
    std::fill(values.begin(), values.end(), 5.0f);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  Bytes(state, state.range(0));
}

// x = 5 on an unshared column.
void FillColumn(benchmark::State& state) {
  int64_t rows = state.range(0);
  MakeColumns(rows);
  Script fill(Name("x", rows) + " = 5;");
  for (auto _ : state) fill.Run();
  Bytes(state, rows);
}

// y = x, then y = w: two stores of whole columns, whatever their length.
void ShareColumn(benchmark::State& state) {
  int64_t rows = state.range(0);
  MakeColumns(rows);
  std::string n = std::to_string(rows);
  Script share("y" + n + " = x" + n + "; y" + n + " = w" + n + ";");
  for (auto _ : state) share.Run();
  state.SetItemsProcessed(state.iterations() * 2);
}

// After y = x: the first fill of x copies it (first), the next fills in place (second).
void FillAfterSharing(benchmark::State& state, bool second) {
  int64_t rows = state.range(0);
  MakeColumns(rows);
  std::string n = std::to_string(rows);
  Script share("y" + n + " = x" + n + ";");
  Script first("x" + n + " = 5;");
  Script again("x" + n + " = 6;");
  for (auto _ : state) {
    state.PauseTiming();
    share.Run();
    if (second) first.Run();
    state.ResumeTiming();
    (second ? again : first).Run();
  }
  Bytes(state, rows);
}

void FirstFillAfterSharing(benchmark::State& state) { FillAfterSharing(state, false); }
void SecondFillAfterSharing(benchmark::State& state) { FillAfterSharing(state, true); }

// Fills beside the vector of their length.
BENCHMARK(FillVector)->Name("fill_1e4/baseline_vector")->Arg(10000);
BENCHMARK(FillColumn)->Name("fill_1e4/column")->Arg(10000);
BENCHMARK(FillVector)->Name("fill_1e5/baseline_vector")->Arg(100000);
BENCHMARK(FillColumn)->Name("fill_1e5/column")->Arg(100000);
BENCHMARK(FillVector)->Name("fill_1e6/baseline_vector")->Arg(1000000);
BENCHMARK(FillColumn)->Name("fill_1e6/column")->Arg(1000000);
// The column fill of 10^6 rows against the one of 10^5, and the same for the
// vector: both show where the rows stop fitting in the cache.
BENCHMARK(FillColumn)->Name("fill_growth/baseline_1e5")->Arg(100000);
BENCHMARK(FillColumn)->Name("fill_growth/1e6")->Arg(1000000);
BENCHMARK(FillVector)->Name("fill_growth_vector/baseline_1e5")->Arg(100000);
BENCHMARK(FillVector)->Name("fill_growth_vector/1e6")->Arg(1000000);
// Sharing a long column against sharing a short one.
BENCHMARK(ShareColumn)->Name("share/baseline_1e3")->Arg(1000);
BENCHMARK(ShareColumn)->Name("share/1e6")->Arg(1000000);
// Fills after sharing against an unshared fill of the same length.
BENCHMARK(FillColumn)->Name("after_share/baseline_unshared_1e6")->Arg(1000000);
BENCHMARK(FirstFillAfterSharing)->Name("after_share/first_fill_1e6")->Arg(1000000);
BENCHMARK(SecondFillAfterSharing)->Name("after_share/second_fill_1e6")->Arg(1000000);

}  // namespace
