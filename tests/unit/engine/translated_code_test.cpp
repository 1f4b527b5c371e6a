// Code that runs often is translated; what its steps leave in the unit's
// tables where anything can see them must be what the word-by-word
// executor leaves on the first passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/opcodes.h"
#include "engine/translated_code.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "script_run.h"

namespace {

class TranslatedCodeTest : public ScriptRun {
 protected:
  // Runs the program with the handler behind gamma(), counting its calls
  // in g_handlerCalls; the run ends well and says nothing.
  void RunWithGammaHandler(OpcodeHandler handler, const char* source);
};

int OpcodeNamed(const char* name) {
  for (int k = 0; k < kOpcodeCount; ++k)
    if (std::strcmp(OpcodeName(k), name) == 0) return k;
  return -1;
}

// What a handler found when it was called.
struct Seen {
  uint32_t stackCount;
  uint32_t tableCount;
  uint16_t index;
  VariableRecord record;
};
std::vector<Seen> g_seen;

int16_t RecordAndAddOne() {
  Seen seen{};
  CallFrame* frame = CurrentCallFrame();
  seen.stackCount = GetArgCount();
  seen.tableCount = frame->unit->variables->count;
  if (VariableRecord* record = GetArgRecord(1, &seen.index)) seen.record = *record;
  g_seen.push_back(seen);
  PopArgsPushFLOATResult(1, GetFLOATArg(1) + 1);
  return 1;
}

double GlobalFloat(const char* name) {
  int offset = FindGlobalScalar(name);
  EXPECT_GE(offset, 0) << name;
  float value = 0;
  if (offset >= 0) std::memcpy(&value, GlobalEntryValue(GlobalEntry(static_cast<uint16_t>(offset))), sizeof value);
  return value;
}

int32_t GlobalLong(const char* name) {
  int offset = FindGlobalScalar(name);
  EXPECT_GE(offset, 0) << name;
  int32_t value = 0;
  if (offset >= 0) std::memcpy(&value, GlobalEntryValue(GlobalEntry(static_cast<uint16_t>(offset))), sizeof value);
  return value;
}

bool Translated(CodeUnit* program) { return program->callSites && program->callSites->translated; }

// Each pass holds temporaries the handler's call does not take (a product,
// a constant, a sum) below its argument, made by the pass's own steps.
TEST_F(TranslatedCodeTest, AHandlerFindsTheStackAndTemporariesOfTheFirstPasses) {
  int gamma = OpcodeNamed("GAMMAf");
  ASSERT_GE(gamma, 0);
  ScopedOpcodeHandler handler(gamma, RecordAndAddOne);
  g_seen.clear();
  CodeUnit* program = Compile("LONG i; FLOAT r = 0; for (i = 0; i < 8; i++) r += 0.5 * i + 2 * gamma(i + 2.5);");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  EXPECT_TRUE(Translated(program));
  EXPECT_EQ(messages_.Count(), 0u);
  ASSERT_EQ(g_seen.size(), 8u);
  for (size_t pass = 0; pass < g_seen.size(); ++pass) {
    SCOPED_TRACE(pass);
    const Seen& seen = g_seen[pass];
    EXPECT_EQ(seen.stackCount, g_seen[0].stackCount);
    EXPECT_EQ(seen.tableCount, g_seen[0].tableCount);
    EXPECT_EQ(seen.index, g_seen[0].index);
    EXPECT_EQ(seen.record.kindFlags, kVarValue);
    EXPECT_EQ(seen.record.scope, kScopeTemporary);
    EXPECT_EQ(seen.record.type, 'f');
    EXPECT_EQ(seen.record.floatValue, static_cast<float>(pass) + 2.5f);
  }
  // r, 0.5 * i, 2, i, 2.5 and their sum are below the argument.
  EXPECT_EQ(g_seen[0].stackCount, 4u);
  double expected = 0;
  for (int i = 0; i < 8; ++i) expected = static_cast<float>(expected + (0.5 * i + 2 * (i + 3.5)));
  EXPECT_FLOAT_EQ(GlobalFloat("r"), expected);
}

// A site whose operand stops being a number on a later pass takes the word
// loop's way there, and the run goes on translated after the statement.
TEST_F(TranslatedCodeTest, AStepWhoseOperandIsNoLongerANumberRunsAsTheFirstPassesWould) {
  CodeUnit* program = Compile(
      "LONG i; FLOAT t = 0; LONG n = 0;\n"
      "for (i = 0; i < 12; i++) { t += i; if (i == 5) ExecuteString(\"#Remove t\"); n++; }");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), -1);
  EXPECT_TRUE(Translated(program));
  std::vector<Report> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].number, 141);
  EXPECT_EQ(reports[0].argument, "+=");
  // The first pass after the removal refuses the operand: n counts six passes.
  EXPECT_EQ(GlobalLong("n"), 6);
}

}  // namespace

namespace {

// After the epoch count goes round, nothing read or found long before may
// pass for a read of the new epoch 1.
TEST(TranslatedEpochs, WrappingForgetsReadsAndFoundOperands) {
  TranslatedCode code;
  code.reads.resize(2);
  code.steps.resize(3);
  code.reads[1].epoch = 1;
  code.steps[2].foundEpoch = 1;
  code.steps[0].foundEpoch = UINT32_MAX;
  code.epoch = UINT32_MAX;
  code.NewEpoch();
  EXPECT_EQ(code.epoch, 1u);
  for (const TranslatedRead& read : code.reads) EXPECT_NE(read.epoch, code.epoch);
  for (const TranslatedStep& step : code.steps) EXPECT_NE(step.foundEpoch, code.epoch);
  code.NewEpoch();
  EXPECT_EQ(code.epoch, 2u);
}

}  // namespace

namespace {

// The handler, on its tenth call, makes the calling clone's local `k` a use
// of the global `g`, as a declaration could leave it.
int g_handlerCalls = 0;

int16_t MakeKGlobal() {
  CodeUnit* clone = CurrentCallFrame()->unit;
  if (++g_handlerCalls == 10) {
    VariableRecord* k = UnitVariable(clone, 1);
    int offset = FindGlobalScalar("g");
    if (k && offset >= 0) {
      EXPECT_EQ(VariableKind(*k), kVarValue);
      EXPECT_EQ(k->type, 'l');
      k->kindFlags = kVarGlobal;
      k->poolOffset = static_cast<uint16_t>(offset);
    }
  }
  PopArgsPushFLOATResult(1, GetFLOATArg(1));
  return 1;
}

void TranslatedCodeTest::RunWithGammaHandler(OpcodeHandler handler, const char* source) {
  int gamma = OpcodeNamed("GAMMAf");
  ASSERT_GE(gamma, 0);
  ScopedOpcodeHandler scoped(gamma, handler);
  g_handlerCalls = 0;
  CodeUnit* program = Compile(source);
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  EXPECT_EQ(messages_.Count(), 0u);
}

// Kept calls find a step's operands again from one call to the next while
// the records are what the steps found before; a record that became
// another kind is read as it is, in that call only.
TEST_F(TranslatedCodeTest, ARecordThatChangedKindIsReadAfresh) {
  RunWithGammaHandler(MakeKGlobal,
      "LONG g = 100; LONG i; LONG t = 0;\n"
      "LONG f(LONG n) { LONG k = n; FLOAT d = gamma(1.5); return k + 1; }\n"
      "for (i = 0; i < 20; i++) t += f(i);");
  EXPECT_EQ(g_handlerCalls, 20);
  // f(9) gives g + 1; every other call n + 1.
  EXPECT_EQ(GlobalLong("t"), 210 - 10 + 101);
}

// The handler, on its tenth call, makes `k` of the clone g_framesUp frames
// above the running one a use of the global `g`.
int g_framesUp = 0;

int16_t MakeOuterKGlobal() {
  CallFrame* outer = CurrentCallFrame();
  for (int up = 0; up < g_framesUp && outer; ++up) outer = outer->previous;
  if (++g_handlerCalls == 10 && outer) {
    VariableRecord* k = UnitVariable(outer->unit, 1);
    int offset = FindGlobalScalar("g");
    if (k && offset >= 0) {
      EXPECT_EQ(VariableKind(*k), kVarValue);
      k->kindFlags = kVarGlobal;
      k->poolOffset = static_cast<uint16_t>(offset);
    }
  }
  PopArgsPushFLOATResult(1, GetFLOATArg(1));
  return 1;
}

// A call whose callee ran a handler leaves the caller's records to be
// checked again: the caller's `k` changed kind in the tenth call.
TEST_F(TranslatedCodeTest, ACalleesHandlerLeavesTheCallersRecordsToBeCheckedAgain) {
  g_framesUp = 1;
  RunWithGammaHandler(MakeOuterKGlobal,
      "LONG g = 100; LONG i; LONG t = 0;\n"
      "LONG h(LONG n) { FLOAT d = gamma(1.5); return n; }\n"
      "LONG f(LONG n) { LONG k = n; LONG r = h(n); return k + r; }\n"
      "for (i = 0; i < 20; i++) t += f(i);");
  EXPECT_EQ(g_handlerCalls, 20);
  // f(9) gives g + 9; every other call 2n.
  EXPECT_EQ(GlobalLong("t"), 380 - 18 + 109);
}

// A caller's records are checked again after a direct call whenever any
// call beneath it ran a routine: a handler deeper down, or a callee whose
// own call took the general path.
TEST_F(TranslatedCodeTest, ACallBeneathThatRanARoutineLeavesTheCallersRecordsToBeCheckedAgain) {
  struct Case {
    int framesUp;
    const char* functions;
  };
  const Case cases[] = {
      // The handler two calls down, below a callee that only calls on.
      {2,
       "LONG h2(LONG n) { FLOAT d = gamma(1.5); return n; }\n"
       "LONG h(LONG n) { return h2(n); }\n"
       "LONG f(LONG n) { LONG k = n; LONG r = h(n); return k + r; }\n"},
      // The handler three calls down, below calls of one function.
      {3,
       "LONG h(LONG n, LONG depth) { if (depth == 0) { FLOAT d = gamma(1.5); return n; } return h(n, depth - 1); }\n"
       "LONG h1(LONG n) { return h(n, 1); }\n"
       "LONG f(LONG n) { LONG k = n; LONG r = h1(n); return k + r; }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functions);
    g_framesUp = c.framesUp;
    std::string source =
        std::string("LONG g = 100; LONG i; LONG t = 0;\n") + c.functions + "for (i = 0; i < 20; i++) t += f(i);";
    RunWithGammaHandler(MakeOuterKGlobal, source.c_str());
    EXPECT_EQ(g_handlerCalls, 20);
    // f(9) gives g + 9; every other call 2n.
    EXPECT_EQ(GlobalLong("t"), 380 - 18 + 109);
  }
}

// The handler changes the function h's own record `k` as compiling h anew
// could leave it, and moves h's version as that would: on its first call
// to a LONG 5, on its tenth to a use of the global `g`.
int16_t ChangeFunctionsK() {
  CodeUnit* h = nullptr;
  ++g_handlerCalls;
  if ((g_handlerCalls == 1 || g_handlerCalls == 10) && FindUserFunctionBySignature("h", "l", &h) == 1) {
    VariableRecord* k = UnitVariable(h, 1);
    int offset = FindGlobalScalar("g");
    if (k && offset >= 0) {
      EXPECT_EQ(VariableKind(*k), kVarValue);
      if (g_handlerCalls == 1) {
        int32_t five = 5;
        k->kindFlags = kVarValue;
        std::memcpy(&k->floatValue, &five, sizeof five);
      } else {
        k->kindFlags = kVarGlobal;
        k->poolOffset = static_cast<uint16_t>(offset);
      }
      UnitChanged(h);
    }
  }
  PopArgsPushFLOATResult(1, GetFLOATArg(1));
  return 1;
}

// A direct call's clone holds its function's records as they are now: once
// the function's records changed, its calls find their operands afresh.
TEST_F(TranslatedCodeTest, ACallAfterItsFunctionChangedReadsTheNewRecords) {
  RunWithGammaHandler(ChangeFunctionsK,
      "LONG g = 100; LONG i; LONG t = 0; FLOAT d;\n"
      "LONG h(LONG n) { LONG k; return k + n; }\n"
      "for (i = 0; i < 20; i++) { d = gamma(1.5); t += h(i); }");
  EXPECT_EQ(g_handlerCalls, 20);
  // h(0) to h(8) give 5 + n, the calls after g + n.
  EXPECT_EQ(GlobalLong("t"), 190 + 9 * 5 + 11 * 100);
}

// A direct callee's return of something other than a value of its own
// (a global here) is RunReturn's, and the calls after it return as before.
TEST_F(TranslatedCodeTest, AReturnOfAGlobalIsTheWordLoops) {
  CodeUnit* program = Compile(
      "LONG g = 7; LONG i; LONG t = 0;\n"
      "LONG pick(LONG n) { if (n % 2 == 0) return g; return n; }\n"
      "for (i = 0; i < 20; i++) t += pick(i);");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  EXPECT_EQ(messages_.Count(), 0u);
  EXPECT_EQ(GlobalLong("t"), 10 * 7 + 100);
}

// Whether each call of the handler ran in a call the translated code made
// itself and waits on.
std::vector<bool> g_inDirectCall;

int16_t NoteDirectCall() {
  ++g_handlerCalls;
  g_inDirectCall.push_back(CurrentCallFrame()->endsNested != 0);
  PopArgsPushFLOATResult(1, GetFLOATArg(1));
  return 1;
}

// Once hot, a call of one, two or three numbers is made by the translated
// code itself, with each argument bound to its own parameter.
TEST_F(TranslatedCodeTest, AHotCallOfNumbersIsMadeDirectlyWhateverItsArgumentCount) {
  struct Case {
    const char* function;
    const char* call;
    int32_t total;
  };
  const Case cases[] = {
      {"LONG f(LONG a) { FLOAT d = gamma(1.5); return 3 * a; }", "f(i)", 3 * 190},
      {"LONG f(LONG a, FLOAT b) { FLOAT d = gamma(1.5); return 10 * a + b; }", "f(i, 2.0)", 1900 + 40},
      {"LONG f(LONG a, LONG b, LONG c) { FLOAT d = gamma(1.5); return 100 * a + 10 * b + c; }", "f(i, 2, 3)",
       19000 + 400 + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    g_inDirectCall.clear();
    std::string source = std::string("LONG i; LONG t = 0;\n") + c.function + "\nfor (i = 0; i < 20; i++) t += " +
                         c.call + ";";
    RunWithGammaHandler(NoteDirectCall, source.c_str());
    EXPECT_EQ(g_handlerCalls, 20);
    EXPECT_EQ(GlobalLong("t"), c.total);
    ASSERT_EQ(g_inDirectCall.size(), 20u);
    EXPECT_FALSE(g_inDirectCall.front());
    EXPECT_TRUE(g_inDirectCall.back());
  }
}

// A shape's stamp going round leaves no step carrying a stamp it could
// meet again.
TEST(TranslatedShapes, WrappingForgetsTheStepsStamps) {
  TranslatedCode code;
  code.steps.resize(2);
  code.shapeStamp = UINT32_MAX;
  code.shapeCount = 1;
  code.steps[0].shapeStamp = 2;
  code.steps[1].shapeStamp = UINT32_MAX;
  code.NewShape();
  EXPECT_EQ(code.shapeCount, 0u);
  EXPECT_GT(code.shapeStamp, kNeverShaped);
  for (const TranslatedStep& step : code.steps) EXPECT_NE(step.shapeStamp, code.shapeStamp);
  uint32_t stamp = code.shapeStamp;
  code.NewShape();
  EXPECT_EQ(code.shapeStamp, stamp + 1);
}

}  // namespace
