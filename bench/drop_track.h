// The drop target's hit test and effect over N candidates, the point under
// the last of them only, so that every candidate is asked.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qkdrop.h"

namespace drop_track {

class Candidate : public CQkFeedback {
 public:
  explicit Candidate(QkRect box) : CQkFeedback(nullptr), box_(box) {}
  int HitTest(const POINT* point) override { return GsysPointInRect(box_, *point); }
  void Draw() override {}
  int32_t QueryOwner(intptr_t, intptr_t, intptr_t) override { return 1; }

 private:
  QkRect box_;
};

inline void DropTrack(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  auto* target = new CQkOleDropTarget(nullptr, nullptr);
  target->AddRef();
  for (int i = 0; i < n - 1; ++i) target->Candidates().push_back(new Candidate({0, 0, 10, 10}));
  target->Candidates().push_back(new Candidate({100, 100, 200, 200}));
  target->SetSameSheet(true);
  int16_t x = 150;
  for (auto _ : state) {
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    x = static_cast<int16_t>(x == 150 ? 151 : 150);  // a new point each time
    benchmark::DoNotOptimize(target->TrackPoint(0, {x, 150}, &effect));
    benchmark::DoNotOptimize(effect);
  }
  target->Release();
  state.SetComplexityN(n);
}
BENCHMARK(DropTrack)->Name("BM_DropTrack")->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

// The baseline: the hit tests of 100 candidates alone.
inline void DropTrackBaseline(benchmark::State& state) {
  std::vector<std::unique_ptr<Candidate>> candidates;
  for (int i = 0; i < 100; ++i) candidates.push_back(std::make_unique<Candidate>(QkRect{0, 0, 10, 10}));
  POINT at{150, 150};
  for (auto _ : state) {
    int hits = 0;
    for (auto& c : candidates) hits += c->HitTest(&at);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(DropTrackBaseline)->Name("BM_DropTrack/baseline_100");

}  // namespace drop_track
