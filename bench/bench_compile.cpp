// The compiler on a script of n assignment lines: "LONG v = 0;" and then n
// times "v = v + 1;". Each line looks its words up, shares the symbol
// entries of the lines before it and emits a fixed amount of code, so the
// time grows with n alone.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "qkint.h"

namespace {

InterpContext* Context() {
  static InterpContext* context = [] {
    QKINTINIT();
    InterpContext* made = nullptr;
    NewInterpContext(&made);
    SetCurrentContext(made);
    return made;
  }();
  return context;
}

void CompileLines(benchmark::State& state) {
  InterpContext* context = Context();
  auto n = static_cast<int>(state.range(0));
  std::string text = "LONG v = 0;\n";
  for (int i = 0; i < n; ++i) text += "v = v + 1;\n";
  for (auto _ : state) {
    CodeUnit* program = nullptr;
    if (CompileString(context, text.c_str(), &program) != 1) state.SkipWithError("the text did not compile");
    // Two calls ("=" and "+") however many lines use them.
    else if (program->symbols->count != 2) state.SkipWithError("symbol entries were not shared");
    FreeProgram(context, &program);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// 2^11 lines is the most whose code (20 bytes a line) fits a unit's 64 KB.
BENCHMARK(CompileLines)->Name("fit/lines")->RangeMultiplier(2)->Range(1 << 7, 1 << 11)->Complexity(benchmark::oN);

}  // namespace
