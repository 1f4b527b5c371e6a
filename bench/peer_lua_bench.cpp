// The engine side by side with Lua 5.4 on five small programs, each
// compiled once before timing. Every iteration runs the quva program once
// and the Lua chunk once, each timed on its own; the iteration time is
// quva's, and the counter "x_lua" is quva's total time over Lua's, so both
// see the same load of a shared machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine_context.h"
#include "engine/code_unit.h"
#include "engine/variables.h"
#include "qkint.h"

namespace {

struct PeerCase {
  const char* quva;
  const char* lua;
  const char* global;  // the quva global whose value checks the run
  double expected;     // its value
  double luaExpected;  // what the Lua chunk returns
};

// Top-level declarations are global scalars in quva; the Lua programs use
// locals where a Lua programmer would, and globals in the global case.
constexpr PeerCase kSum{
    "FLOAT s = 0; LONG i; for (i = 1; i <= 1000000; i++) s += i;",
    "local s = 0.0 for i = 1, 1000000 do s = s + i end return s",
    "i", 1000001, 500000500000.0};
constexpr PeerCase kFib{
    "LONG fib(LONG n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\nLONG f = fib(20);",
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(20)",
    "f", 6765, 6765};
constexpr PeerCase kBranches{
    "LONG j = 0; LONG a = 0; LONG b = 0; LONG c = 0;\n"
    "while (j < 1000000) { if (j % 3 == 0) a++; else if (j % 3 == 1) b++; else c++; j++; }",
    "local j, a, b, c = 0, 0, 0, 0\n"
    "while j < 1000000 do if j % 3 == 0 then a = a + 1 elseif j % 3 == 1 then b = b + 1 else c = c + 1 end "
    "j = j + 1 end return a",
    "a", 333334, 333334};
constexpr PeerCase kCalls{
    "FLOAT weighted(FLOAT x, FLOAT y) { return 0.25 * x + 0.75 * y; }\n"
    "FLOAT u = 0; LONG k; for (k = 0; k < 1000000; k++) u = weighted(u, 2.0);",
    "local function weighted(x, y) return 0.25 * x + 0.75 * y end\n"
    "local u = 0.0 for k = 0, 999999 do u = weighted(u, 2.0) end return math.floor(u + 0.5)",
    "u", 2, 2};
constexpr PeerCase kGlobals{
    "LONG g1 = 0; LONG g2 = 0; FLOAT g3 = 0; FLOAT g4 = 0; LONG g5;\n"
    "for (g5 = 0; g5 < 1000000; g5++) { g1 = g1 + 2; g2 = g1 - g2; g3 = g3 + 0.5; g4 = g3 * 2; }",
    "g1, g2, g3, g4, g5 = 0, 0, 0.0, 0.0, 0\n"
    "while g5 < 1000000 do g1 = g1 + 2 g2 = g1 - g2 g3 = g3 + 0.5 g4 = g3 * 2 g5 = g5 + 1 end return g1",
    "g1", 2000000, 2000000};

double GlobalValue(const char* name) {
  int offset = FindGlobalScalar(name);
  if (offset < 0) return NAN;
  char* entry = GlobalEntry(static_cast<uint16_t>(offset));
  float f;
  int32_t l;
  switch (GlobalEntryLetter(entry)) {
    case 'f': std::memcpy(&f, GlobalEntryValue(entry), 4); return f;
    case 'l': std::memcpy(&l, GlobalEntryValue(entry), 4); return l;
    default: return NAN;
  }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void RunPeer(benchmark::State& state, const PeerCase* peer) {
  InterpContext* context = BenchContext();
  CodeUnit* program = nullptr;
  if (CompileString(context, peer->quva, &program) != 1) {
    state.SkipWithError("the quva program did not compile");
    return;
  }
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_loadstring(lua, peer->lua) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    FreeProgram(context, &program);
    return;
  }
  double quvaTotal = 0;
  double luaTotal = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PrepareProgram(context, program);
    int ran = RunProgram(context);
    auto middle = std::chrono::steady_clock::now();
    lua_pushvalue(lua, -1);
    int called = lua_pcall(lua, 0, 1, 0);
    auto end = std::chrono::steady_clock::now();
    if (ran != 1) state.SkipWithError("the quva program did not run to its end");
    if (called != LUA_OK || lua_tonumber(lua, -1) != peer->luaExpected) state.SkipWithError("the Lua chunk went wrong");
    lua_pop(lua, 1);
    double quvaTime = Seconds(middle - start);
    quvaTotal += quvaTime;
    luaTotal += Seconds(end - middle);
    state.SetIterationTime(quvaTime);
  }
  if (GlobalValue(peer->global) != peer->expected) state.SkipWithError("the quva program computed another value");
  if (luaTotal > 0) state.counters["x_lua"] = quvaTotal / luaTotal;
  lua_close(lua);
  FreeProgram(context, &program);
}

BENCHMARK_CAPTURE(RunPeer, sum, &kSum)->Name("peer/1_sum_loop")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPeer, fib, &kFib)->Name("peer/2_fib")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPeer, branches, &kBranches)->Name("peer/3_branches")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPeer, calls, &kCalls)->Name("peer/4_calls")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPeer, globals, &kGlobals)->Name("peer/5_globals")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
