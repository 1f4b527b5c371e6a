// BM_EpsAssemble: a DOS EPS file assembled from an EPS part of S MB (S = 1
// to 64; QUVA_EPS_BENCH_MB lowers the top) and a TIFF part of 31 KB, made
// once in a private directory under the temporary directory. The baseline
// copies the same bytes of the 64 MB case into a new file through a
// buffered stream; the assembly should keep at least half of its speed.
// The cases register themselves: one include in a benchmark program
// brings them in.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qkeps.h"
#include "qkproj.h"

namespace eps_assemble_bench {

constexpr long kTiffBytes = 31158;

long TopMegabytes() {
  const char* text = std::getenv("QUVA_EPS_BENCH_MB");
  long top = text ? std::atol(text) : 64;
  return top >= 1 && top <= 64 ? top : 64;
}

// The part files, made when first asked for; the directory goes at exit.
class Parts {
 public:
  static Parts& Get() {
    static Parts parts;
    return parts;
  }
  ~Parts() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& Dir() const { return dir_; }
  const std::string& Eps(long megabytes) {
    std::string& path = eps_[megabytes];
    if (path.empty()) path = Make("part" + std::to_string(megabytes) + ".EPF", megabytes << 20);
    return path;
  }
  const std::string& Tiff() {
    if (tiff_.empty()) tiff_ = Make("preview.TIF", kTiffBytes);
    return tiff_;
  }

 private:
  Parts() {
    std::string pattern = std::string(ProjGetDirectory(kProjTempDir)) + "/quva_eps_bench_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) dir_ = name.data();
  }
  std::string Make(const std::string& name, long bytes) {
    std::string path = dir_ + "/" + name;
    std::vector<char> block(1 << 16);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
      for (long left = bytes; left > 0; left -= static_cast<long>(block.size()))
        std::fwrite(block.data(), 1, static_cast<size_t>(std::min<long>(left, static_cast<long>(block.size()))), out);
      std::fclose(out);
    }
    return path;
  }
  std::string dir_;
  std::map<long, std::string> eps_;
  std::string tiff_;
};

// Appends the file to out through the stream's buffer.
bool CopyInto(const std::string& path, FILE* out, std::vector<char>& buffer) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) ok = ok && std::fwrite(buffer.data(), 1, n, out) == n;
  std::fclose(in);
  return ok;
}

void BufferedCopy(benchmark::State& state) {
  Parts& parts = Parts::Get();
  const long megabytes = TopMegabytes();
  const std::string eps = parts.Eps(megabytes), tiff = parts.Tiff(), target = parts.Dir() + "/copy.eps";
  std::vector<char> buffer(kQkEpsCopyBlock);
  for (auto _ : state) {
    FILE* out = std::fopen(target.c_str(), "wb");
    bool ok = out && CopyInto(eps, out, buffer) && CopyInto(tiff, out, buffer);
    if (out) std::fclose(out);
    if (!ok) state.SkipWithError("the copy failed");
  }
  state.SetBytesProcessed(state.iterations() * ((megabytes << 20) + kTiffBytes));
  std::remove(target.c_str());
}
BENCHMARK(BufferedCopy)->Name("BM_EpsAssemble/baseline")->Unit(benchmark::kMillisecond);

void Assemble(benchmark::State& state) {
  Parts& parts = Parts::Get();
  const long megabytes = state.range(0);
  const std::string eps = parts.Eps(megabytes), tiff = parts.Tiff(), target = parts.Dir() + "/g.eps";
  for (auto _ : state)
    if (!QkAssembleEpsFile(eps.c_str(), tiff.c_str(), target.c_str())) state.SkipWithError("the assembly failed");
  state.SetBytesProcessed(state.iterations() * ((megabytes << 20) + kTiffBytes));
  state.SetComplexityN(megabytes);
  std::remove(target.c_str());
}
BENCHMARK(Assemble)
    ->Name("BM_EpsAssemble")
    ->RangeMultiplier(2)
    ->Range(1, TopMegabytes())
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace eps_assemble_bench
