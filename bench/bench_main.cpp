// Runs the benchmarks and prints each case as a ratio to the case named
// "baseline" in the same group ("group/case"), so results compare within one
// run instead of against fixed times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      size_t slash = name.find('/');
      std::string group = slash == std::string::npos ? name : name.substr(0, slash);
      std::string rest = slash == std::string::npos ? "" : name.substr(slash + 1);
      double perIteration = run.GetAdjustedCPUTime();
      if (rest.rfind("baseline", 0) == 0) baselines_[group] = perIteration;
      cases_.push_back({name, group, perIteration});
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios to the baseline of each group:\n");
    for (const Case& c : cases_) {
      auto it = baselines_.find(c.group);
      if (it == baselines_.end() || it->second <= 0) continue;
      std::printf("  %-50s %8.2f\n", c.name.c_str(), c.time / it->second);
    }
  }

 private:
  struct Case {
    std::string name;
    std::string group;
    double time;
  };
  std::map<std::string, double> baselines_;
  std::vector<Case> cases_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
