// Command-text scanning and column lists: scanning texts of 10^4 and 10^5
// comma-separated tokens, and the column lists "ALL" and "c*" on sheets of
// 1,000 and 10,000 columns. Each larger case is a ratio to its group's
// smaller one; time grows with the size when both stay linear.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "engine/column_lists.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

// Tokens of one width, so that the larger text is exactly ten times as long.
std::string TokenText(int tokens) {
  std::string text;
  for (int i = 0; i < tokens; ++i) {
    std::string digits = std::to_string(i);
    text += "t" + std::string(6 - digits.size(), '0') + digits + ",";
  }
  return text;
}

template <int kTokens>
void Scan(benchmark::State& state) {
  static const std::string text = TokenText(kTokens);
  for (auto _ : state) {
    int error = 0;
    int message = 0;
    CHARPMAT* tokens = SCANSTRING(nullptr, text.c_str(), kBlockCommandSets, 10, &error, &message);
    benchmark::DoNotOptimize(std::as_const(tokens));
    if (!tokens || tokens->rows != kTokens) state.SkipWithError("scan failed");
    DELETECHARPMAT(tokens);
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
}
BENCHMARK(Scan<10000>)->Name("scan/baseline_10000_tokens");
BENCHMARK(Scan<100000>)->Name("scan/100000_tokens");

// A running library with one sheet of n float columns named c0, c1, ...
struct Sheets {
  Sheets() {
    QKINTINIT();
    NewInterpContext(&context);
    SetCurrentContext(context);
    small = Make("small", 1000);
    large = Make("large", 10000);
  }
  int16_t Make(const char* name, int columns) {
    int16_t sheet = 0;
    DsNewDataSheet(context->dataSet, name, &sheet, -1);
    for (int c = 0; c < columns; ++c)
      DsSetColumnName(sheet, DsAppendColumn(sheet, 'F'), ("c" + std::to_string(c)).c_str());
    return sheet;
  }
  InterpContext* context = nullptr;
  int16_t small = 0;
  int16_t large = 0;
};

Sheets& Shared() {
  static Sheets sheets;
  return sheets;
}

void ListColumns(benchmark::State& state, int columns, const char* specification) {
  int16_t sheet = columns == 1000 ? Shared().small : Shared().large;
  for (auto _ : state) {
    ColumnRefList* list = ColumnListFromString(specification, 1, 1, kColumnsSkipMissing, false, sheet, true);
    benchmark::DoNotOptimize(std::as_const(list));
    if (!list || list->count != columns) state.SkipWithError("wrong column list");
    DsFreeColumnRefList(list);
  }
  state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK_CAPTURE(ListColumns, all_small, 1000, "ALL")->Name("all/baseline_1000_columns");
BENCHMARK_CAPTURE(ListColumns, all_large, 10000, "ALL")->Name("all/10000_columns");
BENCHMARK_CAPTURE(ListColumns, pattern_small, 1000, "c*")->Name("pattern/baseline_1000_columns");
BENCHMARK_CAPTURE(ListColumns, pattern_large, 10000, "c*")->Name("pattern/10000_columns");

}  // namespace
