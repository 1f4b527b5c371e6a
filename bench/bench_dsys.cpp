// The data system's columns: summing a long float column block by block
// against a plain vector of the same values, copying a long column against a
// one-row one, and the memory a float cell takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "qkdsys.h"

namespace {

constexpr int32_t kRows = 10000000;

// Multiples of 0.5 from 0 to 499.5, which a float holds exactly; row 1999 gives 999 * 0.5 = 499.5.
float ValueOf(int32_t row) { return static_cast<float>(row % 1000) * 0.5f; }

// The row number runs on across the blocks, so the values do not depend on how the column is
// divided. Cells are written only between the lock and unlock of their block. The caller owns the
// column.
COL* NewFilledColumn(int32_t rows) {
  COL* column = DsNewColumn(rows, 'F');
  int32_t row = 0;
  for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    for (int32_t i = 0; i < DsGetBlockLength(column, b); ++i) cells[i] = ValueOf(row++);
    DsUnlockBlock(column, b);
  }
  return column;
}

struct Data {
  COL* column = NewFilledColumn(kRows);
  std::vector<float> vector = [] {
    std::vector<float> v(kRows);
    for (int32_t row = 0; row < kRows; ++row) v[row] = ValueOf(row);
    return v;
  }();
};

// Both copies of the data are built on the first call and kept from then on. Callers fetch them
// before their timed loop, so the building is not measured.
const Data& Shared() {
  static Data data;
  return data;
}

void SumVector(benchmark::State& state) {
  const std::vector<float>& values = Shared().vector;
  for (auto _ : state) {
    float sum = 0;
    // Float addition rounds and so depends on order. SumBlocks adds the same values in the same
    // order, which makes the two loops comparable.
    for (float value : values) sum += value;
    benchmark::DoNotOptimize(std::as_const(sum));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SumVector)->Name("sum/baseline_vector");

void SumBlocks(benchmark::State& state) {
  COL* column = Shared().column;
  for (auto _ : state) {
    float sum = 0;
    // The block count and lengths are read once into locals, so the inner loop runs over a plain
    // array and the calls are paid per block, not per cell.
    for (int32_t b = 0, blocks = DsGetBlockCount(column); b < blocks; ++b) {
      const auto* cells = static_cast<const float*>(DsLockBlock(column, b));
      for (int32_t i = 0, n = DsGetBlockLength(column, b); i < n; ++i) sum += cells[i];
      DsUnlockBlock(column, b);
    }
    benchmark::DoNotOptimize(std::as_const(sum));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SumBlocks)->Name("sum/block_walk");

template <int32_t kCopiedRows>
void CopyColumn(benchmark::State& state) {
  // The long case borrows the shared column; other lengths make their own.
  COL* source = kCopiedRows == kRows ? Shared().column : NewFilledColumn(kCopiedRows);
  for (auto _ : state) {
    COL* copy = DsCopyColumn(source);
    benchmark::DoNotOptimize(std::as_const(copy));
    DsFreeColumn(&copy);
  }
  // Only a column made here is freed, as the shared one is still needed by other benchmarks.
  if (source != Shared().column) DsFreeColumn(&source);
}
BENCHMARK(CopyColumn<1>)->Name("copy/baseline_one_row");
BENCHMARK(CopyColumn<kRows>)->Name("copy/ten_million_rows");

// The first write pays for the block table and the one block it writes.
void CopyThenWrite(benchmark::State& state) {
  COL* source = Shared().column;
  for (auto _ : state) {
    // A new copy in each iteration makes every write a first write; a second write to the same
    // copy would not show that cost.
    COL* copy = DsCopyColumn(source);
    static_cast<float*>(DsLockBlock(copy, 0))[0] = 1.0f;
    DsUnlockBlock(copy, 0);
    DsFreeColumn(&copy);
  }
}
BENCHMARK(CopyThenWrite)->Name("copy/ten_million_rows_one_write");

size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  // Large allocations are mapped separately and counted in hblkhd, not uordblks, so both are
  // needed to see a long column.
  return info.uordblks + info.hblkhd;
}

void FloatCellMemory(benchmark::State& state) {
  double stored = 0;
  double heap = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    COL* column = DsNewVector(kRows, 'F');
    // Taken while the column is still alive and with nothing else allocated since the first
    // reading. The values alone need 4 bytes a cell, so whatever lies above 4 is overhead.
    heap = static_cast<double>(HeapInUse() - before) / kRows;
    stored = static_cast<double>(DsColumnStorageBytes(column)) / kRows;
    DsFreeColumn(&column);
  }
  state.counters["bytes_per_cell"] = stored;
  state.counters["heap_bytes_per_cell"] = heap;
}
// The result is in the counters, not the time, so a few fixed iterations are enough.
BENCHMARK(FloatCellMemory)->Name("memory/float_cell_ten_million_rows")->Iterations(3);

}  // namespace
