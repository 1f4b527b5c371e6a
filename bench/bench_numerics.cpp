// The heap sort against std::sort, and its growth: the counter s_per_nlogn
// (seconds per n log2 n) should stay within a factor of 2 from 2^10 to 2^20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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
