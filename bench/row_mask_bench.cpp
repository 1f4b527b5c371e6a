// Deleting the rows an alternating mask selects from 4 float columns of 2^14
// to 2^20 rows: the mask is read once and every column is rebuilt in one
// pass, so the time grows as the rows do (the fit must be O(n), not a shift
// of the columns per row). The baseline copies the same 4 columns of 2^20
// rows once, value by value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/row_expressions.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

constexpr int kColumns = 4;

// A new float column of n values written by fill(row).
template <class Fill>
COL* FloatColumn(int32_t n, Fill fill) {
  COL* column = DsNewUnfilledColumn(n, 'F');
  for (int32_t b = 0, row = 0; column && b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) cells[k] = fill(row++);
    DsUnlockBlock(column, b);
  }
  return column;
}

int16_t SheetNamed(const std::string& name) {
  int32_t found = DsFindSheetByName(BenchContext()->dataSet, name.c_str());
  if (found > 0) return static_cast<int16_t>(found);
  int16_t sheet = 0;
  DsNewDataSheet(BenchContext()->dataSet, name.c_str(), &sheet, -1);
  return sheet;
}

// The columns a case starts from, made once per length and kept in a sheet
// of their own: 1-4 the values, 5 the mask.
int16_t TemplateOf(int32_t n) {
  int16_t sheet = SheetNamed("template" + std::to_string(n));
  if (DsGetColumnCount(sheet) == kColumns + 1) return sheet;
  for (int c = 0; c < kColumns; ++c)
    DsReplaceColumn(sheet, c + 1, FloatColumn(n, [c](int32_t row) { return float(row + c); }));
  DsReplaceColumn(sheet, kColumns + 1, FloatColumn(n, [](int32_t row) { return row % 2 ? 1.0f : 0.0f; }));
  return sheet;
}

// A frame for the mask to sit on, as a command's argument.
BenchScript& Frame() {
  static BenchScript script("LONG frame_for_masks = 0;");
  static bool ran = (script.Run(), true);
  (void)ran;
  return script;
}

void DeleteAlternateRows(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  int16_t from = TemplateOf(n);
  int16_t sheet = SheetNamed("mask" + std::to_string(n));
  Frame();
  CodeUnit* unit = CurrentUnit();
  for (auto _ : state) {
    // The sheet starts from shared copies, which cost the same for any length.
    for (int c = 1; c <= kColumns; ++c) DsReplaceColumn(sheet, c, DsCopyColumn(DsGetColumn(from, c)));
    PushCOLResult('F', DsGetColumn(from, kColumns + 1));
    if (InsertDeleteSelectedRows(sheet, 'D') != 1) state.SkipWithError("the delete failed");
    ReleaseTemporaries(unit);
  }
  if (DsGetColumn(sheet, 1)->length != n / 2) state.SkipWithError("wrong length");
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DeleteAlternateRows)
    ->Name("rowmask/delete_alternate")
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN);

void CopyColumnsOnce(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  int16_t from = TemplateOf(n);
  for (auto _ : state) {
    for (int c = 1; c <= kColumns; ++c) {
      const COL* source = DsGetColumn(from, c);
      COL* copy = DsNewUnfilledColumn(n, 'F');
      for (int32_t b = 0; b < DsGetBlockCount(source); ++b) {
        std::memcpy(DsLockBlock(copy, b), DsLockBlockForReading(source, b), DsGetBlockLength(source, b) * sizeof(float));
        DsUnlockBlock(copy, b);
        DsUnlockBlock(source, b);
      }
      benchmark::DoNotOptimize(copy);
      DsFreeColumn(&copy);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CopyColumnsOnce)->Name("rowmask/baseline_copy_4_columns")->Arg(1 << 20);

}  // namespace
