// Attribute records and stored records of the command library.
//
// record/*: a float attribute read and written through a value record
// (fill, then apply) against the same through the object's own virtual
// accessors (the baseline); the target is at most 4 times the baseline.
// load/*: loading a record of N children, N from 1k to 64k; the fit over N
// must be linear, and the time per record stays flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"
#include "test_types.h"

namespace {

struct Model {
  Model() {
    UtlInit();
    DsInit();
    QkRegisterTestTypes();
  }
  ~Model() {
    QkUnregisterTestTypes();
    DsExit();
    UtlExit();
  }
};

void Baseline(benchmark::State& state) {
  Model model;
  UtlRef<CQkTestItem> item(new CQkTestItem);
  CQkTestItem* target = item.get();
  benchmark::DoNotOptimize(target);
  float value = 0;
  for (auto _ : state) {
    target->GetOffset(&value);
    value += 1;
    target->SetOffset(&value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(Baseline)->Name("record/baseline");

void FillApply(benchmark::State& state) {
  Model model;
  UtlRef<CQkTestItem> item(new CQkTestItem);
  CQkAttrValue record(1028, 0.0f);
  for (auto _ : state) {
    record.Fill(item.get());
    record.Float() += 1;
    record.Apply(item.get(), nullptr);
    benchmark::DoNotOptimize(record.Float());
  }
}
BENCHMARK(FillApply)->Name("record/fill_apply");

// The same with the record made from the catalogue each time.
void MadeFillApply(benchmark::State& state) {
  Model model;
  UtlRef<CQkTestItem> item(new CQkTestItem);
  for (auto _ : state) {
    CQkAttrValue record(1028);
    record.Fill(item.get());
    record.Float() += 1;
    record.Apply(item.get(), nullptr);
    benchmark::DoNotOptimize(record.Float());
  }
}
BENCHMARK(MadeFillApply)->Name("record/made_fill_apply");

std::vector<BYTE> TreeRecord(int children) {
  UtlRef<CQkCmdObject> top(CQkTestItem::Create());
  for (int i = 0; i < children; ++i) {
    UtlRef<CQkCmdObject> child(CQkTestItem::Create());
    top->AddChild(child.get(), "TestItem", "Item" + std::to_string(i), -1);
  }
  CArchive store;
  CmdStoreRecord(store, top.get());
  return store.Stored();
}

void Load(benchmark::State& state) {
  Model model;
  auto n = static_cast<int>(state.range(0));
  std::vector<BYTE> bytes = TreeRecord(n);
  for (auto _ : state) {
    CArchive archive(bytes.data(), bytes.size());
    UtlRef<CQkCmdObject> loaded(CmdLoadRecord(archive));
    benchmark::DoNotOptimize(loaded.get());
  }
  state.SetComplexityN(n);
  state.counters["s_per_record"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Load)->Name("load/records")->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

// Reading every byte of the 1k record once, for scale.
void LoadBaseline(benchmark::State& state) {
  std::vector<BYTE> bytes = TreeRecord(1 << 10);
  for (auto _ : state) {
    unsigned sum = 0;
    for (BYTE b : bytes) sum += b;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(LoadBaseline)->Name("load/baseline");

}  // namespace
