// Numeric built-ins run as compiled statements, each against a baseline in
// the same run:
// - sqrt_1e7: `c = sqrt(a);` on 10^7 rows against a loop over a float vector
//   that widens, calls std::sqrt and narrows into a vector made beforehand
//   (judged: at most 1.25);
// - sum_1e7: `s = sum(a);` against std::accumulate in double (judged: at
//   most 1.43);
// - cumsum, randuniform and find (of a column without a 0): 10^6 rows
//   against the same statement on 10^5 (judged: between 7 and 13, so that
//   the work grows with the rows; find lengthens its result row by row).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "engine_context.h"

namespace {

// Columns aN = 1, 2, ..., N and cN of the sheet, made once per length.
std::string Columns(int64_t rows) {
  static std::vector<int64_t> made;
  std::string n = std::to_string(rows);
  if (std::find(made.begin(), made.end(), rows) == made.end()) {
    BenchScript("FLOATCOL a" + n + " = addseq(" + n + "), c" + n + ";").Run();
    made.push_back(rows);
  }
  return n;
}

std::vector<float> Counting(size_t rows) {
  std::vector<float> values(rows);
  for (size_t i = 0; i < rows; ++i) values[i] = static_cast<float>(i + 1);
  return values;
}

void SqrtVector(benchmark::State& state) {
  const std::vector<float> in = Counting(static_cast<size_t>(state.range(0)));
  std::vector<float> out(in.size());
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<float>(std::sqrt(static_cast<double>(in[i])));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SumVector(benchmark::State& state) {
  const std::vector<float> in = Counting(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    double sum = std::accumulate(in.begin(), in.end(), 0.0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The statement, with N standing for the rows' count.
void Statement(benchmark::State& state, const std::string& text) {
  std::string n = Columns(state.range(0));
  std::string statement;
  for (char c : text) statement += c == 'N' ? n : std::string(1, c);
  BenchScript script(statement);
  for (auto _ : state) script.Run();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SqrtColumn(benchmark::State& state) { Statement(state, "cN = sqrt(aN);"); }
void SumColumn(benchmark::State& state) { Statement(state, "FLOAT s = sum(aN);"); }
void CumsumColumn(benchmark::State& state) { Statement(state, "cN = cumsum(aN);"); }
void UniformColumn(benchmark::State& state) { Statement(state, "cN = randuniform(N, 7);"); }
void FindColumn(benchmark::State& state) { Statement(state, "cN = find(aN);"); }

BENCHMARK(SqrtVector)->Name("sqrt_1e7/baseline_vector")->Arg(10000000);
BENCHMARK(SqrtColumn)->Name("sqrt_1e7/column")->Arg(10000000);
BENCHMARK(SumVector)->Name("sum_1e7/baseline_accumulate")->Arg(10000000);
BENCHMARK(SumColumn)->Name("sum_1e7/column")->Arg(10000000);

BENCHMARK(CumsumColumn)->Name("cumsum/baseline_1e5")->Arg(100000);
BENCHMARK(CumsumColumn)->Name("cumsum/1e6")->Arg(1000000);
BENCHMARK(UniformColumn)->Name("randuniform/baseline_1e5")->Arg(100000);
BENCHMARK(UniformColumn)->Name("randuniform/1e6")->Arg(1000000);
BENCHMARK(FindColumn)->Name("find/baseline_1e5")->Arg(100000);
BENCHMARK(FindColumn)->Name("find/1e6")->Arg(1000000);

}  // namespace
