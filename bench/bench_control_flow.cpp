// Compiled scripts: an empty counting loop, and a loop of calls of a
// two-statement user function, each compiled once and run for n = 10^4,
// 10^5 and 10^6. The ratio printed for 10^6 is its time over that of 10^5,
// which is 10 when the cost per step does not grow with n. The program's
// variable table must stay as large as it was for the smallest n: every
// iteration lets its temporaries go.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine_context.h"
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

std::string Loop(int64_t n) { return "LONG i;\nfor (i = 0; i < " + std::to_string(n) + "; i++) {}\n"; }

std::string Calls(int64_t n) {
  return "LONG twice(LONG x) { LONG y = x * 2; return y; }\nLONG i; LONG s;\nfor (i = 0; i < " + std::to_string(n) +
         "; i++) s = twice(i);\n";
}

void RunScript(benchmark::State& state, const char* name, std::string (*script)(int64_t)) {
  static std::map<std::string, uint32_t> smallest;  // the table's capacity for the first n, by script
  InterpContext* context = BenchContext();
  int64_t n = state.range(0);
  std::string text = script(n);
  CodeUnit* program = nullptr;
  if (CompileString(context, text.c_str(), &program) != 1) {
    state.SkipWithError("the script did not compile");
    return;
  }
  for (auto _ : state) {
    PrepareProgram(context, program);
    if (RunProgram(context) != 1) state.SkipWithError("the script did not run to its end");
  }
  // The table never shrinks, so its capacity is the largest count it had.
  uint32_t capacity = program->variables->capacity;
  auto [first, added] = smallest.emplace(name, capacity);
  if (first->second != capacity) state.SkipWithError("the variable table grew with n");
  state.counters["variables"] = static_cast<double>(capacity);
  FreeProgram(context, &program);
  state.SetItemsProcessed(state.iterations() * n);
}

void EmptyLoop(benchmark::State& state) { RunScript(state, "loop", Loop); }
void FunctionCalls(benchmark::State& state) { RunScript(state, "calls", Calls); }

BENCHMARK(EmptyLoop)->Name("for_loop/n")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyLoop)->Name("for_loop/baseline")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyLoop)->Name("for_loop/n")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionCalls)->Name("calls/n")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionCalls)->Name("calls/baseline")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionCalls)->Name("calls/n")->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
