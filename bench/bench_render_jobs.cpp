// How pasting scales: reading back a clipboard storage of N objects (at
// most 65535 fit), every length checked and every record loaded. The
// baseline reads the streams of 1024 objects alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "qksheet.h"

namespace {

// Builds a clipboard storage in memory from minimal objects and times reading it back. Storage
// registers the class of Item, whose factory lets a reader create instances, and returns the
// bytes; both benchmarks do this before their timed loops. A refused storage ends the run with an
// error instead of giving a time.
class Item : public CQkCmdObject {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  uint32_t GetClipboardTag() override { return 1; }
  static const CRuntimeClass runtimeClass;
};
// The factory converts to CQkCmdObject* before void*, so that casting the void* back to that base
// gives a valid pointer.
const CRuntimeClass Item::runtimeClass = {"BenchClipItem", sizeof(Item), 0,
                                          [] { return static_cast<void*>(static_cast<CQkCmdObject*>(new Item)); }};

std::vector<BYTE> Storage(int n) {
  CmdRegisterObjectClass(&Item::runtimeClass);
  // These references keep the objects alive while the raw pointers are being stored.
  std::vector<UtlRef<Item>> items;
  std::vector<CQkCmdObject*> objects;
  for (int i = 0; i < n; ++i) {
    items.emplace_back(new Item);
    objects.push_back(items.back().get());
  }
  return QkStoreClipObjects(objects, nullptr);
}

void PasteParse(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  std::vector<BYTE> storage = Storage(n);
  for (auto _ : state) {
    // Local to the iteration, so destroying the result is timed as well.
    std::vector<QkClipObject> objects;
    if (!QkReadClipObjects(storage.data(), storage.size(), &objects)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(objects.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(PasteParse)->Name("BM_PasteParse")->RangeMultiplier(4)->Range(1024, 65535)->Complexity(benchmark::oN);

void StreamsOnly(benchmark::State& state) {
  std::vector<BYTE> storage = Storage(1024);
  for (auto _ : state) {
    std::vector<QkClipStream> streams;
    if (!QkReadClipStorage(storage.data(), storage.size(), &streams)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(streams.data());
  }
}
BENCHMARK(StreamsOnly)->Name("BM_PasteParse/baseline_streams_1024");

}  // namespace
