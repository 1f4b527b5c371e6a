// Unstacking, reverse, fill and transposes (last: the many small columns
// they free would otherwise serve the next group's smaller case from
// memory already mapped, which its larger case cannot use). Each group's larger case holds
// ten times the rows of its baseline and should take about ten times as
// long: every cell is read and written once, never found by a walk from
// the first block. TRANSPOSEROW of N rows of three float columns (N
// columns of three values); TRANSPOSECOL of four columns of N values (four
// rows over N columns); UNSTACKCOL of N rows into blocks of 1,000; REVERSE
// of N rows, also against std::reverse_copy of a std::vector<float> of the
// same rows (the column should reach at least half its throughput);
// FillNumCol addseq of N rows into a new column.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/transpose_commands.h"
#include "commands/unstack.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// A sheet of `columns` float columns of `rows` values 1, 2, ..., made once.
int16_t SourceSheet(const std::string& name, int32_t rows, int columns) {
  int32_t found = DsFindSheetByName(BenchContext()->dataSet, name.c_str());
  if (found > 0) return static_cast<int16_t>(found);
  int16_t sheet = 0;
  DsNewDataSheet(BenchContext()->dataSet, name.c_str(), &sheet, -1);
  for (int c = 1; c <= columns; ++c) {
    COL* values = DsNewColumn(rows, 'F');
    for (int32_t block = 0; block < DsGetBlockCount(values); ++block) {
      auto* cells = static_cast<float*>(DsLockBlock(values, block));
      int32_t per = static_cast<int32_t>(DsGetMaxBlockBytes() / sizeof(float));
      for (int32_t i = 0; i < DsGetBlockLength(values, block); ++i) cells[i] = float(block * per + i + 1);
      DsUnlockBlock(values, block);
    }
    DsCreateColumn(sheet, c, 'F');
    DsStoreColumn(sheet, c, values);
    DsReleaseObject(&values);
  }
  return sheet;
}

// An empty destination sheet for each run.
int16_t FreshSheet(const char* name) {
  int32_t found = DsFindSheetByName(BenchContext()->dataSet, name);
  if (found > 0) DsRemoveDataSheet(found, 0);
  int16_t sheet = 0;
  DsNewDataSheet(BenchContext()->dataSet, name, &sheet, -1);
  return sheet;
}

void Unstack(benchmark::State& state, int32_t rows) {
  int16_t source = SourceSheet("U" + std::to_string(rows), rows, 1);
  for (auto _ : state) {
    state.PauseTiming();
    int16_t target = FreshSheet("T");
    state.ResumeTiming();
    if (UnstackColumnByNumber(source, 1, target, 1, 1000)) state.SkipWithError("the unstack failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK_CAPTURE(Unstack, small, 1000000)->Name("unstackcol/baseline_1000000_rows");
BENCHMARK_CAPTURE(Unstack, large, 10000000)->Name("unstackcol/10000000_rows");

void Reverse(benchmark::State& state, int32_t rows) {
  COL* column = DsGetColumn(SourceSheet("R" + std::to_string(rows), rows, 1), 1);
  for (auto _ : state) {
    int status = 0;
    COL* reversed = ExtractRows(column, column->length, 1, &status);
    if (!reversed) state.SkipWithError("the reverse failed");
    DsReleaseObject(&reversed);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK_CAPTURE(Reverse, small, 1000000)->Name("reverse/baseline_1000000_rows");
BENCHMARK_CAPTURE(Reverse, large, 10000000)->Name("reverse/10000000_rows");

// The same rows through std::reverse_copy into a vector made once, so the
// column, which makes its result each run, pays for that besides.
void ReverseVector(benchmark::State& state, int32_t rows) {
  std::vector<float> values(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) values[i] = float(i + 1);
  std::vector<float> reversed(values.size());
  for (auto _ : state) {
    std::reverse_copy(values.begin(), values.end(), reversed.begin());
    benchmark::DoNotOptimize(reversed.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK_CAPTURE(ReverseVector, vector, 10000000)->Name("reverse_against_vector/baseline_vector_10000000_rows");
BENCHMARK_CAPTURE(Reverse, column, 10000000)->Name("reverse_against_vector/column_10000000_rows");

// The command runs in a script, where its argument list is compiled; the
// script's sheet loses its column before each run.
void Fill(benchmark::State& state, int32_t rows) {
  BenchScript script("FillNumCol {n} addseq args = {" + std::to_string(rows) + "};");
  int32_t sheet = BenchScriptContext()->currentSheet;
  for (auto _ : state) {
    state.PauseTiming();
    DsSetColumnCount(sheet, 0);
    state.ResumeTiming();
    script.Run();
  }
  if (DsGetColumnLength(sheet, 1) != rows) state.SkipWithError("the fill failed");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK_CAPTURE(Fill, small, 1000000)->Name("fillnumcol/baseline_1000000_rows");
BENCHMARK_CAPTURE(Fill, large, 10000000)->Name("fillnumcol/10000000_rows");

void Transpose(benchmark::State& state, int32_t rows, int columns, char letter, const std::string& text) {
  int16_t source = SourceSheet(std::string(1, letter) + std::to_string(rows), rows, columns);
  for (auto _ : state) {
    state.PauseTiming();
    FreshSheet("T");
    SetCurrentDataSheet(source);
    state.ResumeTiming();
    if (!TransposeColRowCommand(text.c_str(), 1, 1, letter)) state.SkipWithError("the transpose failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void TransposeRows(benchmark::State& state, int32_t rows) {
  Transpose(state, rows, 3, 'R', "{1.." + std::to_string(rows) + "} to datasheet = T {1}");
}
BENCHMARK_CAPTURE(TransposeRows, small, 2000)->Name("transposerow/baseline_2000_rows");
BENCHMARK_CAPTURE(TransposeRows, large, 20000)->Name("transposerow/20000_rows");

void TransposeColumns(benchmark::State& state, int32_t rows) { Transpose(state, rows, 4, 'C', "{1..4} to datasheet = T {1}"); }
BENCHMARK_CAPTURE(TransposeColumns, small, 1600)->Name("transposecol/baseline_1600_rows");
BENCHMARK_CAPTURE(TransposeColumns, large, 16000)->Name("transposecol/16000_rows");

}  // namespace
