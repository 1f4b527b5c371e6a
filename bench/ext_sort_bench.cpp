// The external merge sort of random 8-byte records against std::sort of the
// same records in memory; "run_bytes_per_record" is what the run files and
// merges wrote for each record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "builtins/ext_sort.h"
#include "qkproj.h"

namespace {

std::vector<uint64_t> Records(int64_t n) {
  std::mt19937_64 random(42);
  std::vector<uint64_t> records(static_cast<size_t>(n));
  for (uint64_t& record : records) record = random();
  return records;
}

int Compare(const void* const* first, const void* const* second) {
  uint64_t a, b;
  std::memcpy(&a, *first, 8);
  std::memcpy(&b, *second, 8);
  return a < b ? -1 : a > b ? 1 : 0;
}

// The sort's files go to a directory of the benchmark's own.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/ext_sort_bench_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    ProjSetDirectory(kProjTempDir, path_.c_str());
  }
  ~TempDir() {
    ProjSetDirectory(kProjTempDir, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

void Baseline(benchmark::State& state) {
  const std::vector<uint64_t> input = Records(state.range(0));
  for (auto _ : state) {
    std::vector<uint64_t> records = input;
    std::sort(records.begin(), records.end());
    benchmark::DoNotOptimize(records.data());
  }
}

void External(benchmark::State& state) {
  const std::vector<uint64_t> input = Records(state.range(0));
  TempDir dir;
  int64_t written = 0;
  for (auto _ : state) {
    if (ExtSortBegin(8, Compare) != 0) {
      state.SkipWithError("begin failed");
      break;
    }
    for (const uint64_t& record : input) ExtSortPut(&record);
    uint64_t record = 0, previous = 0, count = 0;
    while (ExtSortGet(&record) == 0) {
      if (record < previous) state.SkipWithError("out of order");
      previous = record;
      ++count;
    }
    written = ExtSortGetStats().bytesWritten;
    ExtSortEnd();
    if (count != input.size()) state.SkipWithError("records lost");
  }
  state.SetComplexityN(state.range(0));
  state.counters["run_bytes_per_record"] = static_cast<double>(written) / static_cast<double>(state.range(0));
}

// The ratios compare each size with std::sort of the largest set.
BENCHMARK(External)->Name("ext_sort/external")->RangeMultiplier(4)->Range(1 << 16, 1 << 22)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(Baseline)->Name("ext_sort/baseline")->Arg(1 << 22)->Unit(benchmark::kMillisecond);

}  // namespace
