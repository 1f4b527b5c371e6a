// Column arithmetic run as compiled statements against std::transform over
// vectors of the same values: c = a + b (the one judged: at most 1.43 of the
// vector's time at 10^7 rows), c = a / b and c = a >= b, at 10^7 and 10^5
// rows. The vector's output is made before the timing loop; the statement
// makes a new result column each time, as the operator does, and the
// assignment frees the one c held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// The operands: a = 1, 2, 3, ... and b = 0.5, 0.75, 1, ... (no zero divisor).
constexpr float kStartB = 0.5f;
constexpr float kStepB = 0.25f;

// Columns aN, bN and cN of the length, made once per length.
std::string Columns(int64_t rows) {
  static std::vector<int64_t> made;
  std::string n = std::to_string(rows);
  if (std::find(made.begin(), made.end(), rows) == made.end()) {
    BenchScript("FLOATCOL a" + n + " = addseq(" + n + "), b" + n + " = addseq(" + n + ", 0.5, 0.25), c" + n + ";").Run();
    made.push_back(rows);
  }
  return n;
}

template <class Op>
void Vector(benchmark::State& state) {
  const auto rows = static_cast<size_t>(state.range(0));
  std::vector<float> a(rows), b(rows), out(rows);
  for (size_t i = 0; i < rows; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = kStartB + kStepB * static_cast<float>(i);
  }
  for (auto _ : state) {
    std::transform(a.begin(), a.end(), b.begin(), out.begin(), Op());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The comparison gives floats, as the column operator does.
struct GreaterOrEqualAsFloat {
  float operator()(float a, float b) const { return a >= b ? 1.0f : 0.0f; }
};

void Column(benchmark::State& state, const char* op) {
  std::string n = Columns(state.range(0));
  BenchScript statement("c" + n + " = a" + n + " " + op + " b" + n + ";");
  for (auto _ : state) statement.Run();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AddColumns(benchmark::State& state) { Column(state, "+"); }
void DivideColumns(benchmark::State& state) { Column(state, "/"); }
void CompareColumns(benchmark::State& state) { Column(state, ">="); }

BENCHMARK(Vector<std::plus<float>>)->Name("add_1e7/baseline_vector")->Arg(10000000);
BENCHMARK(AddColumns)->Name("add_1e7/column")->Arg(10000000);
BENCHMARK(Vector<std::divides<float>>)->Name("div_1e7/baseline_vector")->Arg(10000000);
BENCHMARK(DivideColumns)->Name("div_1e7/column")->Arg(10000000);
BENCHMARK(Vector<GreaterOrEqualAsFloat>)->Name("geq_1e7/baseline_vector")->Arg(10000000);
BENCHMARK(CompareColumns)->Name("geq_1e7/column")->Arg(10000000);

BENCHMARK(Vector<std::plus<float>>)->Name("add_1e5/baseline_vector")->Arg(100000);
BENCHMARK(AddColumns)->Name("add_1e5/column")->Arg(100000);
BENCHMARK(Vector<std::divides<float>>)->Name("div_1e5/baseline_vector")->Arg(100000);
BENCHMARK(DivideColumns)->Name("div_1e5/column")->Arg(100000);
BENCHMARK(Vector<GreaterOrEqualAsFloat>)->Name("geq_1e5/baseline_vector")->Arg(100000);
BENCHMARK(CompareColumns)->Name("geq_1e5/column")->Arg(100000);

}  // namespace
