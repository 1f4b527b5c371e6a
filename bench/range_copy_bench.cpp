// Rows between columns and a word buffer: four float columns of 10^6 rows
// read into and written from a stride-4 buffer a data block of rows at a
// time, against the plain interleaving of four vectors; and stepping through
// 1000 row ranges of 10^5 against 10^6 rows in all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "builtins/row_blocks.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// One pass over the rows in blocks of 16128 takes 63 steps: 62 full blocks cover 999,936 rows and
// the last one holds the remaining 64.
constexpr int32_t kRows = 1000000;
constexpr int32_t kColumns = 4;
constexpr int32_t kBlockRows = 16128;  // the floats of one default data block
// The same positions 0 to 3 within a row of kColumns words that the baselines index as row[0] to
// row[3].
constexpr int32_t kBases[kColumns] = {0, 1, 2, 3};

// Small whole numbers that a float holds exactly: row 1234 of column 2 gives 234 + 2 = 236.
float ValueOf(int32_t column, int32_t row) { return static_cast<float>(row % 1000 + column); }

// Holds the same values twice, as plain vectors for the baselines and as library columns for the
// block calls. The list and the buffer have initializers, so they exist before the constructor
// body appends to the list.
struct Data {
  std::vector<std::vector<float>> vectors;
  std::vector<COL*> columns;
  ColumnList* list = DsNewColumnList(kColumns);
  std::vector<uint32_t> buffer = std::vector<uint32_t>(size_t(kBlockRows) * kColumns);
  Data() {
    for (int32_t c = 0; c < kColumns; ++c) {
      std::vector<float> values(kRows);
      for (int32_t row = 0; row < kRows; ++row) values[size_t(row)] = ValueOf(c, row);
      COL* column = DsNewColumn(kRows, 'F');
      // The row counter runs on across blocks while k restarts in each, so the values stay in
      // order whatever length a block has.
      for (int32_t b = 0, row = 0; b < DsGetBlockCount(column); ++b) {
        auto* cells = static_cast<float*>(DsLockBlock(column, b));
        for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) cells[k] = values[size_t(row++)];
        DsUnlockBlock(column, b);
      }
      vectors.push_back(std::move(values));
      columns.push_back(column);
      DsAppendToColumnList(list, column);
    }
  }
};

// Built on the first call, which each benchmark makes before its timed loop, and then shared by
// the read and write cases.
Data& Shared() {
  static Data data;
  return data;
}

void InterleaveVectors(benchmark::State& state) {
  Data& data = Shared();
  uint32_t* words = data.buffer.data();
  for (auto _ : state) {
    // The floats are copied as 32-bit words, so their bit patterns pass through without
    // conversion.
    for (int32_t start = 0; start < kRows; start += kBlockRows) {
      const int32_t n = std::min(kBlockRows, kRows - start);
      const auto* a = reinterpret_cast<const uint32_t*>(data.vectors[0].data()) + start;
      const auto* b = reinterpret_cast<const uint32_t*>(data.vectors[1].data()) + start;
      const auto* c = reinterpret_cast<const uint32_t*>(data.vectors[2].data()) + start;
      const auto* d = reinterpret_cast<const uint32_t*>(data.vectors[3].data()) + start;
      for (int32_t k = 0; k < n; ++k) {
        uint32_t* row = words + size_t(k) * kColumns;
        row[0] = a[k];
        row[1] = b[k];
        row[2] = c[k];
        row[3] = d[k];
      }
      // Makes the compiler treat the buffer as read here; otherwise it could drop writes that the
      // next block overwrites.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(InterleaveVectors)->Name("read/baseline_vectors");

void ReadBlocks(benchmark::State& state) {
  Data& data = Shared();
  for (auto _ : state) {
    // Rows count from 1, hence the <=. The loop has no step of its own: it relies on the call to
    // move first past the rows it read.
    for (int32_t first = 1; first <= kRows;) {
      // Both are passed by address, so they are set afresh for each call.
      int32_t count = kBlockRows, last = kRows;
      if (ReadBlockFromCOLs(data.buffer.data(), data.list, kBases, kColumns, &count, &first, &last) != 0)
        state.SkipWithError("read failed");
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(ReadBlocks)->Name("read/ReadBlockFromCOLs");

void DeinterleaveVectors(benchmark::State& state) {
  Data& data = Shared();
  const uint32_t* words = data.buffer.data();
  for (auto _ : state) {
    // The buffer is not refilled between blocks, so each block of the vectors receives the same
    // words, and ValueOf no longer describes them afterwards.
    for (int32_t start = 0; start < kRows; start += kBlockRows) {
      const int32_t n = std::min(kBlockRows, kRows - start);
      auto* a = reinterpret_cast<uint32_t*>(data.vectors[0].data()) + start;
      auto* b = reinterpret_cast<uint32_t*>(data.vectors[1].data()) + start;
      auto* c = reinterpret_cast<uint32_t*>(data.vectors[2].data()) + start;
      auto* d = reinterpret_cast<uint32_t*>(data.vectors[3].data()) + start;
      for (int32_t k = 0; k < n; ++k) {
        const uint32_t* row = words + size_t(k) * kColumns;
        a[k] = row[0];
        b[k] = row[1];
        c[k] = row[2];
        d[k] = row[3];
      }
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(DeinterleaveVectors)->Name("write/baseline_vectors");

void WriteBlocks(benchmark::State& state) {
  Data& data = Shared();
  for (auto _ : state) {
    // As in ReadBlocks, the call must advance first, but here the block size goes in by value.
    for (int32_t first = 1; first <= kRows;) {
      int32_t last = kRows;
      if (WriteBlockToCOLs(data.buffer.data(), data.list, kBases, kColumns, kBlockRows, &first, &last) != 0)
        state.SkipWithError("write failed");
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(WriteBlocks)->Name("write/WriteBlockToCOLs");

// 1000 ascending ranges of rowsEach rows, walked from the first row to the end.
void StepThroughRanges(benchmark::State& state) {
  const int32_t rowsEach = static_cast<int32_t>(state.range(0));
  ColRowRangeList* list = NewColRowRangeList(1000);
  // Gaps as long as the ranges keep neighbours from touching: with 100 rows each, the ranges are
  // 1-100, 201-300 and so on. With 1000 each, the last row is 1,999,000, well within int32_t.
  for (int32_t r = 0; r < 1000; ++r) AddColRowRange(list, 1, r * rowsEach * 2 + 1, r * rowsEach * 2 + rowsEach);
  for (auto _ : state) {
    // The position of the walk is kept in the list as well as in row, so both go back to the start
    // for each iteration.
    list->current = 0;
    int32_t row = list->firstRows[0];
    int16_t sheet = 0;
    int64_t steps = 0;
    while (NextRowInRanges(list, &row, &sheet)) ++steps;
    benchmark::DoNotOptimize(steps);
  }
  state.SetItemsProcessed(state.iterations() * 1000 * rowsEach);
  FreeColRowRangeList(list);
}
BENCHMARK(StepThroughRanges)->Name("next_row/baseline_1e5_rows")->Arg(100);
BENCHMARK(StepThroughRanges)->Name("next_row/rows_1e6")->Arg(1000);

}  // namespace
