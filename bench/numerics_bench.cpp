// The heap sort against std::sort, and its growth: the counter s_per_nlogn
// (seconds per n log2 n) should stay within a factor of 2 from 2^10 to 2^20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/column_walks.h"
#include "numerics/double_matrix.h"
#include "numerics/regression.h"
#include "qkdsys.h"
#include "qknum.h"

namespace {

std::vector<float> RandomFloats(size_t n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

// Each iteration sorts the next n values of a pool of 2^21, so that small
// sizes do not sort the same data again and again (branch predictors learn a
// repeated sort of a thousand values).
template <class Sort>
void RunSort(benchmark::State& state, Sort sort) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<float> pool = RandomFloats(size_t(1) << 21);
  std::vector<float> work(n);
  size_t offset = 0;
  for (auto _ : state) {
    std::copy(pool.begin() + offset, pool.begin() + offset + n, work.begin());
    offset = (offset + n) % pool.size();
    sort(work.data(), n);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
  state.counters["s_per_nlogn"] =
      benchmark::Counter(double(n) * std::log2(double(n)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void StdSort(benchmark::State& state) {
  RunSort(state, [](float* a, size_t n) { std::sort(a, a + n); });
}
BENCHMARK(StdSort)->Name("heapsort/baseline_std_sort")->Arg(1 << 16);

void HeapSort(benchmark::State& state) { RunSort(state, HeapSortFloats); }
BENCHMARK(HeapSort)->Name("heapsort/HeapSortFloats")->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oNLogN);

}  // namespace

// ---------------------------------------------------------------- moments
// The order-5 polynomial moments in one pass against the general builder over
// the power columns x .. x^5 and y (21 walks); both should grow linearly in
// rows (the counter s_per_row), the one-pass builder at least 2x faster.
namespace {

struct PowerColumns {
  std::vector<COL*> columns;  // x, x^2 .. x^5, y
  COL* mask = nullptr;
  ColumnList* list = nullptr;

  explicit PowerColumns(int32_t rows) {
    DsInit();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::vector<float>> values(6, std::vector<float>(size_t(rows)));
    for (int32_t r = 0; r < rows; ++r) {
      float x = 0.001f * float(r);
      float power = 1.0f;
      for (int e = 0; e < 5; ++e) values[size_t(e)][size_t(r)] = power *= x;
      values[5][size_t(r)] = 1.0f + x - 0.01f * x * x * x + noise(rng);
    }
    list = DsNewColumnList(6);
    for (const auto& v : values) {
      COL* column = DsNewColumn(rows, 'F');
      size_t row = 0;
      for (int32_t i = 0; i < DsGetBlockCount(column); ++i) {
        auto* block = static_cast<float*>(DsLockBlock(column, i));
        for (int32_t k = 0; k < DsGetBlockLength(column, i); ++k) block[k] = v[row++];
        DsUnlockBlock(column, i);
      }
      columns.push_back(column);
      DsAppendToColumnList(list, column);
    }
    int32_t count = 0;
    int16_t code = 0;
    mask = ValidRowMaskOfCOLs(list, &count, &code);
  }
  ~PowerColumns() {
    DsFreeColumnList(&list);
    for (COL*& column : columns) DsFreeColumn(&column);
    DsFreeColumn(&mask);
    DsExit();
  }
};

template <class Build>
void RunMoments(benchmark::State& state, Build build) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  PowerColumns data(rows);
  for (auto _ : state) {
    int16_t code = 0;
    DoubleMatrix* m = build(data, &code);
    // Passed as a value: GCC with the sanitizers loses the write-back of a
    // DoNotOptimize on the pointer variable itself.
    benchmark::DoNotOptimize(static_cast<const DoubleMatrix*>(m));
    FreeDoubleMatrix(&m);
  }
  state.counters["s_per_row"] =
      benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

DoubleMatrix* General(PowerColumns& d, int16_t* code) { return BuildMomentMatrix(d.list, d.mask, code); }

DoubleMatrix* OnePass(PowerColumns& d, int16_t* code) {
  return BuildPolyMomentMatrix(d.columns[0], d.columns[5], d.mask, 5, code);
}

void GeneralMoments(benchmark::State& state) { RunMoments(state, General); }
void PolyMoments(benchmark::State& state) { RunMoments(state, OnePass); }
BENCHMARK(GeneralMoments)->Name("moments/baseline_general")->Arg(100000);
BENCHMARK(GeneralMoments)->Name("moments/general")->Arg(10000)->Arg(1000000);
BENCHMARK(PolyMoments)->Name("moments/one_pass")->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace
