// Column commands and sheet copies. CopyCol, MoveCol and ExchangeCol of a
// float column of 10^7 rows against 10^3: whole columns change places by
// use, so the time should not grow with the rows. AppendCol of 10^7 rows
// onto 10^7 against 10^6: it copies each value once, so about ten times.
// COPYDS of 10,000 named one-row columns into a new sheet against 1,000:
// the name checks go through the sheet's index, so about ten times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "commands/column_commands.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// A sheet of its own for each case: `columns` float columns of `rows` zeros.
int16_t RowsSheet(const char* tag, int32_t rows, int columns) {
  std::string name = tag + std::to_string(rows);
  int32_t found = DsFindSheetByName(BenchContext()->dataSet, name.c_str());
  if (found > 0) return static_cast<int16_t>(found);
  int16_t sheet = 0;
  DsNewDataSheet(BenchContext()->dataSet, name.c_str(), &sheet, -1);
  for (int c = 1; c <= columns; ++c) {
    COL* values = DsNewColumn(rows, 'F');
    DsCreateColumn(sheet, c, 'F');
    DsStoreColumn(sheet, c, values);
    DsReleaseObject(&values);
  }
  return sheet;
}

void Command(benchmark::State& state, int32_t rows, ColumnCommandKind kind) {
  int16_t sheet = RowsSheet(kind == ColumnCommandKind::kCopy ? "copy" : kind == ColumnCommandKind::kMove ? "move" : "exchange",
                            rows, 2);
  for (auto _ : state) {
    SetCurrentDataSheet(sheet);
    if (!ColumnCommand("{1} to {2}", 1, 1, kind)) state.SkipWithError("the command failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// MoveCol with ShiftLeft closes the gap it leaves, so the column is back in
// place 1 after each run.
void CopyCol(benchmark::State& state, int32_t rows) { Command(state, rows, ColumnCommandKind::kCopy); }
void MoveCol(benchmark::State& state, int32_t rows) { Command(state, rows, ColumnCommandKind::kMove); }
void ExchangeCol(benchmark::State& state, int32_t rows) { Command(state, rows, ColumnCommandKind::kExchange); }
BENCHMARK_CAPTURE(CopyCol, small, 1000)->Name("copycol/baseline_1000_rows");
BENCHMARK_CAPTURE(CopyCol, large, 10000000)->Name("copycol/10000000_rows");
BENCHMARK_CAPTURE(MoveCol, small, 1000)->Name("movecol/baseline_1000_rows");
BENCHMARK_CAPTURE(MoveCol, large, 10000000)->Name("movecol/10000000_rows");
BENCHMARK_CAPTURE(ExchangeCol, small, 1000)->Name("exchangecol/baseline_1000_rows");
BENCHMARK_CAPTURE(ExchangeCol, large, 10000000)->Name("exchangecol/10000000_rows");

// Column 2 starts each run as a use of column 1's values, so every run
// appends N rows onto N.
void AppendCol(benchmark::State& state, int32_t rows) {
  int16_t sheet = RowsSheet("append", rows, 1);
  DsCreateColumn(sheet, 2, 'F');
  for (auto _ : state) {
    DsStoreColumn(sheet, 2, DsGetColumn(sheet, 1));
    SetCurrentDataSheet(sheet);
    if (!ColumnCommand("{1} to {2}", 1, 1, ColumnCommandKind::kAppend)) state.SkipWithError("the command failed");
  }
  if (DsGetColumn(sheet, 2)->length != 2 * rows) state.SkipWithError("wrong length");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK_CAPTURE(AppendCol, small, 1000000)->Name("appendcol/baseline_1000000_rows");
BENCHMARK_CAPTURE(AppendCol, large, 10000000)->Name("appendcol/10000000_rows");

// K named one-row columns c0, c1, ... copied into a new sheet each run.
void CopyDS(benchmark::State& state, int columns) {
  BenchContext();
  std::string name = "named" + std::to_string(columns);
  int16_t source = 0;
  DsNewDataSheet(BenchContext()->dataSet, name.c_str(), &source, -1);
  for (int c = 0; c < columns; ++c) {
    int column = DsAppendColumn(source, 'F');
    DsSetColumnName(source, column, ("c" + std::to_string(c)).c_str());
    DsSetCellFloat(source, column, 1, float(c));
  }
  for (auto _ : state) {
    int16_t copy = 0;
    DsNewDataSheet(BenchContext()->dataSet, nullptr, &copy, -1);
    if (COPYDS(source, copy, -1) != 1 || DsFindColumnByName(copy, "c0") != 1) state.SkipWithError("COPYDS failed");
    DsRemoveDataSheet(copy, 0);
  }
  DsRemoveDataSheet(source, 0);
  state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK_CAPTURE(CopyDS, small, 1000)->Name("copyds/baseline_1000_columns");
BENCHMARK_CAPTURE(CopyDS, large, 10000)->Name("copyds/10000_columns");

}  // namespace
