// Text comparison, the element evaluator and single-element reads, each
// against a plain loop over vectors in the same run:
// - strcmp_1e6: `s == "abc";` on a text column of 10^6 rows against strcmp
//   over 32-byte arrays into a float vector (judged: at most 1.43);
// - element_fn_1e6: ApplyElementFnToArgsNewCOL('F', 3, fn) over three float
//   columns of 10^6 rows against the same fn called through a pointer over
//   three vectors and an output, its slots set by a plain loop (judged: at
//   most 1.43); element_fn_plain_1e6 puts the same case against a function
//   that takes its four pointers as arguments, which shows what reaching the
//   values through slots costs;
// - element_read: `v = c[i];` for random i in a compiled loop on a column of
//   10^7 rows against the same loop on 10^4 rows, per access (judged: at
//   most 2, an element being found by division, not by walking blocks).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builtins/element_args.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kReads = 1 << 14;

int32_t Sheet() { return BenchScriptContext()->currentSheet; }

// A float column of the sheet under the name, holding the values.
void StoreFloats(const char* name, const std::vector<float>& values) {
  COL* column = DsNewColumn(static_cast<int32_t>(values.size()), 'F');
  size_t row = 0;
  for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) cells[k] = values[row++];
    DsUnlockBlock(column, b);
  }
  int number = DsAppendColumn(Sheet(), 'F');
  DsSetColumnName(Sheet(), number, name);
  DsStoreColumn(Sheet(), number, column);
  DsReleaseObject(&column);
}

COL* SheetColumn(const char* name) { return DsGetColumn(Sheet(), DsFindColumnByName(Sheet(), name)); }

// ---------------------------------------------------------------- text comparison
// The texts "ab0" .. "ab9" in turn.
std::string Text(int32_t row) { return "ab" + std::to_string(row % 10); }

void Strcmp(benchmark::State& state) {
  std::vector<std::array<char, 32>> cells(kRows);
  for (int32_t row = 0; row < kRows; ++row) std::snprintf(cells[size_t(row)].data(), 32, "%s", Text(row).c_str());
  std::vector<float> out(kRows);
  for (auto _ : state) {
    for (size_t row = 0; row < cells.size(); ++row) out[row] = std::strcmp(cells[row].data(), "abc") == 0 ? 1.0f : 0.0f;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void CompareTextColumn(benchmark::State& state) {
  static bool made = [] {
    BenchScript("STRINGCOL texts = \"ab\" + ftos(addseq(" + std::to_string(kRows) + ", 0, 1) % 10);").Run();
    return true;
  }();
  benchmark::DoNotOptimize(made);
  BenchScript statement("texts == \"abc\";");
  for (auto _ : state) statement.Run();
  state.SetItemsProcessed(state.iterations() * kRows);
}

// ---------------------------------------------------------------- element evaluator
using RowFunction = void (*)(const float*, const float*, const float*, float*);
void SumRow(const float* a, const float* b, const float* c, float* out) { *out = *a + *b + *c; }
// Read once a round, so that the calls cannot be inlined.
RowFunction volatile g_rowFunction = SumRow;

void SumSlots(ElementArgs* args) {
  const ElementArgSlot* slots = args->slots;
  *static_cast<float*>(slots[3].value) = *static_cast<const float*>(slots[0].value) +
                                         *static_cast<const float*>(slots[1].value) +
                                         *static_cast<const float*>(slots[2].value);
}

ElementFunction volatile g_elementFunction = SumSlots;

std::vector<float> Sequence(float start) {
  std::vector<float> values(kRows);
  for (int32_t row = 0; row < kRows; ++row) values[size_t(row)] = start + float(row);
  return values;
}

void CallThroughPointer(benchmark::State& state) {
  std::vector<float> a = Sequence(1), b = Sequence(2), c = Sequence(3), out(kRows);
  for (auto _ : state) {
    RowFunction fn = g_rowFunction;
    for (size_t row = 0; row < out.size(); ++row) fn(&a[row], &b[row], &c[row], &out[row]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same element function over the vectors, its slots moved on by a
// plain loop: what the evaluator's walk costs beyond the calls themselves.
void SameFunctionOverVectors(benchmark::State& state) {
  std::vector<float> a = Sequence(1), b = Sequence(2), c = Sequence(3), out(kRows);
  ElementArgSlot slots[4] = {{nullptr, 'f'}, {nullptr, 'f'}, {nullptr, 'f'}, {nullptr, 'f'}};
  ElementArgs args{};
  args.slots = slots;
  args.slotCount = 4;
  for (auto _ : state) {
    ElementFunction fn = g_elementFunction;
    float* cursors[4] = {c.data(), b.data(), a.data(), out.data()};
    for (int32_t row = 0; row < kRows; ++row) {
      for (int k = 0; k < 4; ++k) slots[k].value = cursors[k] + row;
      fn(&args);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void EvaluateOverColumns(benchmark::State& state) {
  if (!SheetColumn("ea")) {
    StoreFloats("ea", Sequence(1));
    StoreFloats("eb", Sequence(2));
    StoreFloats("ec", Sequence(3));
  }
  // The three columns as temporaries of a running program's unit, kept
  // below its temporaries so that each round lets only its result go.
  BenchScript program("LONG unused;");
  program.Run();
  CallFrame* frame = BenchScriptContext()->currentFrame;
  CodeUnit* unit = frame->unit;
  uint16_t first = static_cast<uint16_t>(unit->variables->count);
  for (const char* name : {"ea", "eb", "ec"}) PushCOLResult('F', SheetColumn(name));
  const uint16_t kept = unit->declaredCount;
  unit->declaredCount = static_cast<uint16_t>(unit->variables->count);
  for (auto _ : state) {
    PopArgs(GetArgCount());
    for (uint16_t k = 0; k < 3; ++k) PushArgIndex(frame->argStack, static_cast<uint16_t>(first + k));
    if (ApplyElementFnToArgsNewCOL('F', 3, SumSlots) != 1) state.SkipWithError("the evaluator failed");
    PopArgs(1);
    ReleaseTemporaries(unit);
  }
  unit->declaredCount = kept;
  ReleaseTemporaries(unit);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// ---------------------------------------------------------------- element reads
// Columns cN of N rows and rN of kReads random element numbers of them.
std::string ReadColumns(int32_t rows) {
  std::string n = std::to_string(rows);
  if (!SheetColumn(("c" + n).c_str())) {
    std::mt19937 random(rows);
    std::uniform_int_distribution<int32_t> element(1, rows);
    std::vector<float> indexes(kReads);
    for (float& index : indexes) index = static_cast<float>(element(random));
    StoreFloats(("r" + n).c_str(), indexes);
    BenchScript("FLOATCOL c" + n + " = addseq(" + n + ");").Run();
  }
  return n;
}

void ReadElements(benchmark::State& state) {
  std::string n = ReadColumns(static_cast<int32_t>(state.range(0)));
  BenchScript loop("LONG k, i; FLOAT v; for (k = 1; k <= " + std::to_string(kReads) + "; k++) { i = r" + n +
                   "[k]; v = c" + n + "[i]; }");
  for (auto _ : state) loop.Run();
  state.SetItemsProcessed(state.iterations() * kReads);
}

BENCHMARK(Strcmp)->Name("strcmp_1e6/baseline_strcmp");
BENCHMARK(CompareTextColumn)->Name("strcmp_1e6/column");
BENCHMARK(SameFunctionOverVectors)->Name("element_fn_1e6/baseline_same_function");
BENCHMARK(EvaluateOverColumns)->Name("element_fn_1e6/evaluator");
BENCHMARK(CallThroughPointer)->Name("element_fn_plain_1e6/baseline_pointer");
BENCHMARK(EvaluateOverColumns)->Name("element_fn_plain_1e6/evaluator");
BENCHMARK(ReadElements)->Name("element_read/baseline_1e4")->Arg(10000);
BENCHMARK(ReadElements)->Name("element_read/column_1e7")->Arg(10000000);

}  // namespace
