// The smoothers, splines, column sort and gridding as the data grow.
// Counters: s_per_point (seconds per point or row) should stay within 2x
// across each range; sort/SortCOLsByKeys at 10^6 rows should stay within 4x
// of sort/baseline_stable_sort. When scripts/bench runs it (QUVA_BENCH_R=1)
// with Rscript installed and CI unset, lowess_r/Lowess also times R's
// lowess on the same 10^5 points inside R and gives ours over R as x_R.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numerics/gridding.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkproj.h"
#include "qkutl.h"

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace because
// inside it would name a different variable from the C library's.
extern char** environ;

namespace {

// A fresh work record for the numerics to report into.
NumericsWork* InstallWork() {
  // Static because the task data keeps a pointer to it after the return. Clearing it on each call
  // keeps one benchmark's error word from reaching the next.
  static NumericsWork work;
  std::memset(&work, 0, sizeof work);
  UtlGetTaskData()->pSharedContext = &work;
  return &work;
}

// A private directory of the benchmark's own, removed with its holder;
// with forSort the merge sort's run files go there too.
class ScratchDir {
 public:
  explicit ScratchDir(bool forSort) : forSort_(forSort) {
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // path_ stays empty.
    char pattern[] = "/tmp/smooth_bench_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    if (forSort_) ProjSetDirectory(kProjTempDir, path_.c_str());
  }
  ~ScratchDir() {
    // The setting is withdrawn before the directory goes, so it does not name a removed path. The
    // error_code overload reports a failed removal without throwing from the destructor.
    if (forSort_) ProjSetDirectory(kProjTempDir, nullptr);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Two holders of one path would each remove the directory, the first while the other still used
  // it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool forSort_;
};

struct Points {
  std::vector<float> x, y;
};

// n sorted abscissas over [0, 100) with a noisy curve above them.
Points Curve(int64_t n) {
  // Seeding with n gives each size its own points, the same ones on every run with the same
  // standard library.
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<float> where(0.0f, 100.0f);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  Points p{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n))};
  for (float& v : p.x) v = where(rng);
  // Sorted before y is computed, so each y belongs to the x at its index, and front() and back()
  // give the range LowessOnce needs.
  std::sort(p.x.begin(), p.x.end());
  for (size_t i = 0; i < p.x.size(); ++i) p.y[i] = std::sin(p.x[i] / 8) * 5 + noise(rng);
  return p;
}

// The rate flag multiplies n by the iterations and divides by the time, and the invert flag turns
// that into seconds per point: 100,000 points in 0.5 s per iteration give 5e-6. SetComplexityN
// supplies the n for the Complexity fit.
void PerPoint(benchmark::State& state, int64_t n) {
  state.SetComplexityN(n);
  state.counters["s_per_point"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Returns the seconds of the Lowess call alone, as the arrays are allocated before the clock
// starts. The benchmark's own timing around this function does include them.
double LowessOnce(const Points& p, std::vector<float>* ys) {
  const int32_t n = int32_t(p.x.size());
  std::vector<float> rw(static_cast<size_t>(n)), res(static_cast<size_t>(n));
  ys->resize(static_cast<size_t>(n));
  // One percent of the x range, as dl in the R script. The 2/3 and 3 passed below likewise match
  // its f and iter, and must change together for x_R to compare equal work.
  const float delta = 0.01f * (p.x.back() - p.x.front());
  const auto start = std::chrono::steady_clock::now();
  Lowess(p.x.data(), p.y.data(), n, 2.0f / 3, 3, delta, ys->data(), rw.data(), res.data(), 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LowessGrowth(benchmark::State& state) {
  InstallWork();
  const Points p = Curve(state.range(0));
  std::vector<float> ys;
  for (auto _ : state) {
    LowessOnce(p, &ys);
    benchmark::DoNotOptimize(ys.data());
  }
  PerPoint(state, state.range(0));
}
BENCHMARK(LowessGrowth)->Name("lowess/Lowess")->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN);

// ---------------------------------------------------------------- against R

// Seconds of one lowess of the points, timed inside R; 0 when R is not to
// be asked or cannot be run.
double RSeconds(const Points& p) {
  const char* asked = std::getenv("QUVA_BENCH_R");
  // Only the exact value "1" asks for R, while CI being set at all, even to nothing, rules it out.
  if (!asked || std::strcmp(asked, "1") != 0 || std::getenv("CI")) return 0;
  ScratchDir dir(false);
  if (dir.path().empty()) return 0;
  const std::string data = dir.path() + "/points.csv", out = dir.path() + "/seconds.txt";
  {
    // The braces close the stream, and so flush it, before Rscript opens the file. Nine
    // significant digits bring each float back exactly.
    std::ofstream csv(data);
    csv.precision(9);
    for (size_t i = 0; i < p.x.size(); ++i) csv << p.x[i] << ',' << p.y[i] << '\n';
  }
  // One untimed call warms up, then calls repeat until more than 2 s have passed and the mean is
  // written: at 0.3 s a call it stops after 7, at 2.1 s. Starting R and reading the CSV stay
  // outside the timing.
  const std::string script =
      "a <- commandArgs(TRUE); d <- read.csv(a[1], header = FALSE); x <- d[[1]]; y <- d[[2]];"
      "dl <- 0.01 * diff(range(x)); invisible(lowess(x, y, f = 2/3, iter = 3, delta = dl));"
      "n <- 0; t0 <- proc.time()[['elapsed']];"
      "repeat { lowess(x, y, f = 2/3, iter = 3, delta = dl); n <- n + 1;"
      "t <- proc.time()[['elapsed']] - t0; if (t > 2) break };"
      "writeLines(format(t / n, digits = 9), a[2])";
  // argv points into these strings, so args must not change or go away before the spawn. With no
  // shell between, the script needs no quoting; data and out reach it as a[1] and a[2].
  std::vector<std::string> args = {"Rscript", "-e", script, data, out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  double seconds = 0;
  // A failed spawn, a signal or a non-zero exit leaves seconds at 0, which the caller takes as no
  // result.
  if (posix_spawnp(&pid, "Rscript", nullptr, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      std::ifstream in(out);
      in >> seconds;
    }
  }
  return seconds;
}

void LowessAgainstR(benchmark::State& state) {
  InstallWork();
  const Points p = Curve(100000);
  const double r = RSeconds(p);
  std::vector<float> ys;
  double ours = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    ours += LowessOnce(p, &ys);
    ++runs;
    benchmark::DoNotOptimize(ys.data());
  }
  // The mean of LowessOnce's own timings over R's mean: 0.2 s against 0.1 s gives 2, so larger is
  // slower. Without an R result the counter is left out.
  if (r > 0 && runs > 0) state.counters["x_R"] = ours / double(runs) / r;
}
BENCHMARK(LowessAgainstR)->Name("lowess_r/Lowess")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- splines

void SplineGrowth(benchmark::State& state) {
  InstallWork();
  const int64_t n = state.range(0);
  const Points p = Curve(n);
  std::vector<float> x, y, xout(static_cast<size_t>(n)), yout(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled with the clock stopped, so each pass smooths the same unmerged points and the
    // copying is not counted. After the first pass the vectors reuse their storage.
    x = p.x;  // merged in place
    y = p.y;
    state.ResumeTiming();
    SplineSmooth(x.data(), y.data(), int32_t(n), int32_t(n), kNaturalEnd, kNaturalEnd, xout.data(), yout.data());
    benchmark::DoNotOptimize(yout.data());
  }
  PerPoint(state, n);
}
BENCHMARK(SplineGrowth)->Name("spline/SplineSmooth")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN);

// ---------------------------------------------------------------- sorting by keys

std::vector<std::pair<float, float>> Pairs(int64_t n) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  std::vector<std::pair<float, float>> pairs(static_cast<size_t>(n));
  // The second member is the original index, exact as a float because the sizes used here stay
  // below 2^24.
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {dist(rng), float(i)};
  return pairs;
}

COL* ColumnOf(const std::vector<float>& values) {
  // The cells start without set values, so the loop must write every one. The caller frees the
  // column.
  COL* column = DsNewUnfilledColumn(int32_t(values.size()), 'F');
  for (int32_t b = 0, row = 0; b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) cells[k] = values[size_t(row++)];
    DsUnlockBlock(column, b);
  }
  return column;
}

void StableSortBaseline(benchmark::State& state) {
  const auto input = Pairs(state.range(0));
  for (auto _ : state) {
    // The copy is inside the timed loop, so the baseline's time includes it. Comparing first alone
    // leaves equal keys in input order.
    auto pairs = input;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(StableSortBaseline)->Name("sort/baseline_stable_sort")->Arg(1000000)->Unit(benchmark::kMillisecond);

void SortByKeys(benchmark::State& state) {
  // Declared first, so it is destroyed last: the directory is removed after DsExit has run.
  ScratchDir runs(true);
  DsInit();
  const int64_t n = state.range(0);
  const auto pairs = Pairs(n);
  std::vector<float> keys, data;
  for (const auto& [k, d] : pairs) {
    keys.push_back(k);
    data.push_back(d);
  }
  COL* key = ColumnOf(keys);
  COL* values = ColumnOf(data);
  ColumnList* list = DsNewColumnList(2);
  DsAppendToColumnList(list, values);
  DsAppendToColumnList(list, key);
  ColumnList* byKey = DsNewColumnList(1);
  DsAppendToColumnList(byKey, key);
  for (auto _ : state) {
    state.PauseTiming();
    COL* fresh = ColumnOf(keys);  // the next sort starts from the same order
    // The key is also one of the columns being sorted, so both lists must point to the same new
    // column. The values column is not renewed, as its contents do not decide the order.
    list->columns[1] = byKey->columns[0] = fresh;
    state.ResumeTiming();
    // The same list is source and destination, so the columns are sorted in place.
    if (SortCOLsByKeys(list, list, byKey, "a") != 0) state.SkipWithError("the sort failed");
    state.PauseTiming();
    DsFreeColumn(&fresh);
    state.ResumeTiming();
  }
  PerPoint(state, n);
  DsFreeColumnList(&list);
  DsFreeColumnList(&byKey);
  DsFreeColumn(&key);
  DsFreeColumn(&values);
  DsExit();
}
BENCHMARK(SortByKeys)->Name("sort/SortCOLsByKeys")->RangeMultiplier(10)->Range(10000, 1000000)
    ->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- gridding

void Gridding(benchmark::State& state) {
  NumericsWork* work = InstallWork();
  const int64_t n = state.range(0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), z(static_cast<size_t>(n));
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = unit(rng);
    y[i] = unit(rng);
    z[i] = std::sin(6 * x[i]) + y[i] * y[i];
  }
  // Sized for the 101 by 101 nodes asked for in the GridArrays call; change them together. The
  // grid stays fixed while n grows, so the fit shows the cost of the data points.
  std::vector<float> gx(101), gy(101), gz(101 * 101);
  for (auto _ : state) {
    GridArrays(x.data(), y.data(), z.data(), int32_t(n), 1, 1, 0, 1, 101, 0, 1, 101, gx.data(), gy.data(),
               gz.data(), 0);
    // Failure is read from the record InstallWork put in the task data, which is why that call
    // comes before the loop.
    if (work->errorWord > 0) state.SkipWithError("the gridding failed");
    benchmark::DoNotOptimize(gz.data());
  }
  PerPoint(state, n);
}
BENCHMARK(Gridding)->Name("grid/GridArrays_101x101")->RangeMultiplier(10)->Range(1000, 100000)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
