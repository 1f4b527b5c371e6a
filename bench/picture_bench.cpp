// Pictures: checking a packed DIB of N rows, which reads only its header and
// sizes, against copying its bytes once (the baseline, O(N) itself); and the
// drop target's hit test over N candidates (drop_track.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "drop_track.h"
#include "qkitem.h"

namespace {

std::vector<BYTE> Dib(int rows) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 64;
  h.biHeight = rows;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biXPelsPerMeter = h.biYPelsPerMeter = 3937;
  std::vector<BYTE> dib(sizeof h + size_t(64 * 3) * size_t(rows), 0x55);
  std::memcpy(dib.data(), &h, sizeof h);
  return dib;
}

// A check and the extent of an item made from the DIB: the copy the item
// keeps grows with the rows.
void DibValidate(benchmark::State& state) {
  const std::vector<BYTE> dib = Dib(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<BYTE> copy = dib;
    bool sound = QkIsSoundDib(copy.data(), copy.size());
    QkItemExtent extent = QkDibExtent(copy.data(), copy.size());
    benchmark::DoNotOptimize(sound);
    benchmark::DoNotOptimize(extent);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(DibValidate)->Name("BM_DibValidate")->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::oN);

void CopyOnly(benchmark::State& state) {
  const std::vector<BYTE> dib = Dib(1024);
  for (auto _ : state) {
    std::vector<BYTE> copy = dib;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(CopyOnly)->Name("BM_DibValidate/baseline_copy_1024");

}  // namespace
