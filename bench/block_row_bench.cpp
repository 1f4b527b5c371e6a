// Block and row commands on the benchmark sheet. Each group's larger case
// has ten times the rows of its baseline, so its ratio should lie near 10
// (7 to 13): COPYBLOCK of two columns at END and at row 1; DELETEBLOCK and
// INSERTBLOCK by a mask of every other row (and, in a group of their own,
// the walk against compacting a std::vector<float> by that mask, which it
// should match within a factor of two); DELETEBLOCK of every 10th row by a
// row list (one pass, not a shift per range); TRANSPOSEBLOCK of three
// columns in ranges of 10 rows; COPYROW of every row to END on three
// columns. Items are rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/block_commands.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// The benchmark sheet emptied and given `columns` float columns of n rows
// (1, 2, 3, ...), the last one (when mask is set) 1, 0, 1, 0, ... named m.
int32_t FreshSheet(int32_t n, int columns, bool mask = false) {
  BenchScriptContext();
  int32_t sheet = FetchCurrentDataSheet();
  DsClearDataSheet(sheet);
  for (int c = 1; c <= columns + (mask ? 1 : 0); ++c) {
    COL* values = DsNewUnfilledColumn(n, 'F');
    for (int32_t b = 0; b < DsGetBlockCount(values); ++b) {
      auto* cells = static_cast<float*>(DsLockBlock(values, b));
      const int32_t base = b * int32_t(DsGetMaxBlockBytes() / 4);
      for (int32_t k = 0, length = DsGetBlockLength(values, b); k < length; ++k)
        cells[k] = c > columns ? float((base + k + 1) % 2) : float(base + k + 1);
      DsUnlockBlock(values, b);
    }
    DsCreateColumn(sheet, c, 'F');
    DsStoreColumn(sheet, c, values);
    DsReleaseObject(&values);
  }
  if (mask) DsSetColumnName(sheet, columns + 1, "m");
  return sheet;
}

// The script run once per iteration on a sheet made fresh before it.
void RunOnFreshSheet(benchmark::State& state, const std::string& text, int32_t n, int columns, bool mask = false) {
  BenchScript script(text);
  for (auto _ : state) {
    state.PauseTiming();
    FreshSheet(n, columns, mask);
    state.ResumeTiming();
    script.Run();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void CopyBlockAtEnd(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "CopyBlock columns = {1 2} rows = {1.." + std::to_string(n) + "} startcolumn = 1 startrow = END;",
                  n, 2);
}
void CopyBlockAtTop(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "CopyBlock columns = {1 2} rows = {1.." + std::to_string(n) + "} startcolumn = 1 startrow = 1;",
                  n, 2);
}
BENCHMARK_CAPTURE(CopyBlockAtEnd, small, 100000)->Name("copyblock_end/baseline_100000_rows");
BENCHMARK_CAPTURE(CopyBlockAtEnd, large, 1000000)->Name("copyblock_end/1000000_rows");
BENCHMARK_CAPTURE(CopyBlockAtTop, small, 100000)->Name("copyblock_top/baseline_100000_rows");
BENCHMARK_CAPTURE(CopyBlockAtTop, large, 1000000)->Name("copyblock_top/1000000_rows");

void DeleteBlockMasked(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "DeleteBlock columns = {1} rows = {if (m)};", n, 1, true);
}
void InsertBlockMasked(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "InsertBlock columns = {1} rows = {if (m)};", n, 1, true);
}
BENCHMARK_CAPTURE(DeleteBlockMasked, small, 100000)->Name("deleteblock_mask/baseline_100000_rows");
BENCHMARK_CAPTURE(DeleteBlockMasked, large, 1000000)->Name("deleteblock_mask/1000000_rows");
BENCHMARK_CAPTURE(InsertBlockMasked, small, 100000)->Name("insertblock_mask/baseline_100000_rows");
BENCHMARK_CAPTURE(InsertBlockMasked, large, 1000000)->Name("insertblock_mask/1000000_rows");

// The plain loop the masked walk is held to.
void CompactVector(benchmark::State& state, int32_t n) {
  std::vector<float> values(static_cast<size_t>(n)), mask(static_cast<size_t>(n)), out;
  for (int32_t i = 0; i < n; ++i) values[size_t(i)] = float(i + 1), mask[size_t(i)] = float((i + 1) % 2);
  for (auto _ : state) {
    out.clear();
    out.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
      if (mask[i] == 0.0f) out.push_back(values[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(CompactVector, vector, 1000000)->Name("mask_walk/baseline_vector_1000000_rows");
BENCHMARK_CAPTURE(DeleteBlockMasked, walk, 1000000)->Name("mask_walk/deleteblock_1000000_rows");
BENCHMARK_CAPTURE(InsertBlockMasked, walk, 1000000)->Name("mask_walk/insertblock_1000000_rows");

std::string EveryTenthRow(int32_t n) {
  std::string rows;
  for (int32_t row = 1; row <= n; row += 10) rows += (rows.empty() ? "" : ", ") + std::to_string(row);
  return rows;
}
// The command called with its text: a script's code could not hold a list
// of 10^4 rows.
void DeleteBlockList(benchmark::State& state, int32_t n) {
  const std::string text = "columns = {1} rows = {" + EveryTenthRow(n) + "}";
  for (auto _ : state) {
    state.PauseTiming();
    int32_t sheet = FreshSheet(n, 1);
    SetCurrentDataSheet(sheet);
    state.ResumeTiming();
    if (!BlockCommand(text.c_str(), 1, 1, BlockKind::kDelete)) state.SkipWithError("the command failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(DeleteBlockList, small, 10000)->Name("deleteblock_list/baseline_10000_rows");
BENCHMARK_CAPTURE(DeleteBlockList, large, 100000)->Name("deleteblock_list/100000_rows");

std::string RangesOfTen(int32_t n) {
  std::string rows;
  for (int32_t row = 1; row <= n; row += 10)
    rows += (rows.empty() ? "" : ", ") + std::to_string(row) + ".." + std::to_string(row + 9);
  return rows;
}
void TransposeBlock(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "TransposeBlock columns = {1..3} rows = {" + RangesOfTen(n) + "} startcolumn = 4 startrow = 1;",
                  n, 3);
}
BENCHMARK_CAPTURE(TransposeBlock, small, 1000)->Name("transposeblock/baseline_1000_rows");
BENCHMARK_CAPTURE(TransposeBlock, large, 10000)->Name("transposeblock/10000_rows");

void CopyRowToEnd(benchmark::State& state, int32_t n) {
  RunOnFreshSheet(state, "CopyRow {1.." + std::to_string(n) + "} to {END};", n, 3);
}
BENCHMARK_CAPTURE(CopyRowToEnd, small, 10000)->Name("copyrow/baseline_10000_rows");
BENCHMARK_CAPTURE(CopyRowToEnd, large, 100000)->Name("copyrow/100000_rows");

}  // namespace
