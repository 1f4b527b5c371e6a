// The executor on a counting loop: i = 0; while (i < n) { ++i; }, with the
// condition's temporaries cleared every iteration. Once with every call's
// opcode fixed while compiling, once with the opcodes picked from the
// argument types when each call runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "engine_context.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkint.h"

namespace {

int OpcodeOf(const char* name) {
  for (int k = 0; k < kOpcodeCount; ++k)
    if (std::string_view(OpcodeName(k)) == name) return k;
  return -1;
}

uint16_t Symbol(CodeUnit* unit, uint8_t kind, int table, int first, int second, const char* name) {
  SymbolEntry entry{};
  entry.kind = kind;
  entry.table = static_cast<uint8_t>(table);
  entry.first = static_cast<uint16_t>(first);
  entry.second = static_cast<uint16_t>(second);
  uint16_t index = 0;
  FindOrAddSymbol(unit, entry, name, nullptr, &index);
  return index;
}

// The three calls of the loop: "=", "<" and "++x".
struct Calls {
  uint16_t assign, less, increment;
};

Calls FixedCalls(CodeUnit* unit) {
  return {Symbol(unit, kSymName | kSymOpcode, kWordsBinary, OpcodeOf("ASSIGNll"), 0, "="),
          Symbol(unit, kSymName | kSymOpcode, kWordsBinary, OpcodeOf("LTll"), 0, "<"),
          Symbol(unit, kSymName | kSymOpcode, kWordsPrefix, OpcodeOf("PRE_INCl"), 0, "++x")};
}

Calls LateBoundCalls(CodeUnit* unit) {
  const WordTableRecord* binary = nullptr;
  const WordTableRecord* prefix = nullptr;
  GetWordTable(kWordsBinary, &binary);
  GetWordTable(kWordsPrefix, &prefix);
  return {Symbol(unit, kSymWord | kSymCount, kWordsBinary, 2, FindWordInTable("=", binary), nullptr),
          Symbol(unit, kSymWord | kSymCount, kWordsBinary, 2, FindWordInTable("<", binary), nullptr),
          Symbol(unit, kSymWord | kSymCount, kWordsPrefix, 1, FindWordInTable("++x", prefix), nullptr)};
}

void Emit(CORE_TABLE* code, Instruction instruction) { PushCodeINDEX(code, static_cast<uint16_t>(instruction)); }

CodeUnit* LoopUnit(int32_t n, bool lateBound) {
  CodeUnit* unit = AllocCodeUnit();
  InitCodeUnit(unit, "", "v", 'v');
  VariableRecord i{};
  i.kindFlags = kVarValue | kVarFlagNamed;
  i.type = 'l';
  i.scope = 1;
  AppendCORE_TABLE(unit->variables, &i, 1);
  unit->declaredCount = 1;
  Calls calls = lateBound ? LateBoundCalls(unit) : FixedCalls(unit);
  CORE_TABLE* code = unit->code;
  PushCodeVariableWord(code, 0);
  Emit(code, Instruction::CONSTANT_LONG);
  PushCodeLONG(code, 0);
  PushCodeSymbolWord(code, calls.assign);
  Emit(code, Instruction::CLEAR_STACK);
  uint16_t top = code->count;
  PushCodeVariableWord(code, 0);
  Emit(code, Instruction::CONSTANT_LONG);
  PushCodeLONG(code, n);
  PushCodeSymbolWord(code, calls.less);
  Emit(code, Instruction::JZ);
  uint16_t exit = code->count;
  PushCodeINDEX(code, 0);
  Emit(code, Instruction::CLEAR_STACK);
  PushCodeVariableWord(code, 0);
  PushCodeSymbolWord(code, calls.increment);
  Emit(code, Instruction::CLEAR_STACK);
  Emit(code, Instruction::JMP);
  PushCodeINDEX(code, top);
  PutCodeINDEXAt(code, exit, code->count);
  Emit(code, Instruction::CLEAR_STACK);
  return unit;
}

void RunLoop(benchmark::State& state, bool lateBound) {
  InterpContext* context = BenchContext();
  auto n = static_cast<int32_t>(state.range(0));
  CodeUnit* unit = LoopUnit(n, lateBound);
  for (auto _ : state) {
    PrepareProgram(context, unit);
    if (RunProgram(context) != 1) state.SkipWithError("the loop did not run to its end");
    // The temporaries went every iteration: the table stays at its start.
    if (unit->variables->count != 1) state.SkipWithError("temporaries were kept");
  }
  if (CoreTableAt<VariableRecord>(unit->variables, 0)->longValue != n) state.SkipWithError("the loop miscounted");
  FreeProgram(context, &unit);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// Linear in n: temporaries are released and the per-step checks cost a constant.
BENCHMARK_CAPTURE(RunLoop, fixed, false)->Name("fit/fixed")->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(RunLoop, late_bound, true)->Name("fit/late_bound")->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);
// The cost of picking opcodes when the calls run, against fixed ones.
BENCHMARK_CAPTURE(RunLoop, fixed, false)->Name("loop/baseline_fixed")->Arg(1 << 16);
BENCHMARK_CAPTURE(RunLoop, late_bound, true)->Name("loop/late_bound")->Arg(1 << 16);

}  // namespace
