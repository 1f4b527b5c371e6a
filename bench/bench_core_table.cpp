// Appending to the growable table one element at a time, against a vector.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core_table.h"

namespace {

// Below 65536, so the casts to uint16_t in both loops keep every value distinct.
constexpr int kElements = 30000;

void AppendVector(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint16_t> v;
    for (int i = 0; i < kElements; ++i) v.push_back(static_cast<uint16_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(AppendVector)->Name("append/baseline_vector");

void AppendTable(benchmark::State& state) {
  uint16_t step = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    // The 2 matches sizeof(uint16_t), the size of the values appended below. The benchmark's
    // argument, 10 or 50, goes in as the step. A new table is made in each iteration, so growth
    // from the start is timed, as with the vector.
    CORE_TABLE* table = NewCORE_TABLE(10, 2, step);
    for (int i = 0; i < kElements; ++i) {
      uint16_t value = static_cast<uint16_t>(i);
      AppendCORE_TABLE(table, &value, 1);
    }
    benchmark::DoNotOptimize(table->data);
    FreeCORE_TABLE(&table);
  }
}
BENCHMARK(AppendTable)->Name("append/core_table_step")->Arg(10)->Arg(50);

}  // namespace
