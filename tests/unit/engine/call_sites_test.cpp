// Late-bound calls keep what they chose at their site: the same program run
// again after the letters, the user-function table or the name compare
// changed must choose as if nothing had been kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/call_sites.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "engine/user_functions.h"
#include "script_run.h"

namespace {

using CallSitesTest = ScriptRun;

int32_t GlobalLong(const char* name) {
  int offset = FindGlobalScalar(name);
  EXPECT_GE(offset, 0) << name;
  if (offset < 0) return 0;
  int32_t value = 0;
  std::memcpy(&value, GlobalEntryValue(GlobalEntry(static_cast<uint16_t>(offset))), sizeof value);
  return value;
}

int RunAgain(InterpContext* context, CodeUnit* program) {
  EXPECT_EQ(PrepareProgram(context, program), 0);
  int result = RunProgram(context);
  ResetRunStop();
  return result;
}

// One "+" site, its left operand retyped between runs: each run takes the
// form of the letters it finds, kept or not, and a string is refused.
TEST_F(CallSitesTest, AnOperatorFollowsTheLettersOfEachRun) {
  CodeAssembler code;
  VariableRecord x{};
  x.kindFlags = kVarValue | kVarFlagNamed;
  x.type = 'l';
  x.longValue = 7;
  uint16_t left = code.Variable(x);
  const WordTableRecord* binary = nullptr;
  ASSERT_EQ(GetWordTable(kWordsBinary, &binary), 1);
  uint16_t plus = code.LateBound(kWordsBinary, static_cast<uint16_t>(FindWordInTable("add", binary)), 2);
  code.Push(left).ConstantLong(1).Call(plus);
  struct Case {
    char type;
    float floatValue;
    char resultType;
    float result;
  };
  const Case cases[] = {
      {'l', 0, 'l', 8}, {'l', 0, 'l', 8}, {'f', 2.5f, 'f', 3.5f}, {'f', -1.0f, 'f', 0.0f}, {'l', 0, 'l', 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MessageCapture messages;
    VariableRecord* record = CoreTableAt<VariableRecord>(code.Unit()->variables, left);
    record->type = c.type;
    if (c.type == 'f') record->floatValue = c.floatValue; else record->longValue = 7;
    EXPECT_EQ(Execute(code), 1);
    EXPECT_EQ(messages.Count(), 0u);
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), c.resultType);
    if (c.resultType == 'l') EXPECT_EQ(GetLONGArg(1), 7 + 1);
    else EXPECT_EQ(GetFLOATArg(1), c.result);
    UnwindCallFrames(context_);
  }
  // No form takes a string: 141 on that step, as the first time.
  MessageCapture messages;
  VariableRecord* record = CoreTableAt<VariableRecord>(code.Unit()->variables, left);
  record->type = 's';
  record->text = nullptr;
  EXPECT_EQ(Execute(code), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 141);
  EXPECT_EQ(messages.Last().argument, "add");
  record->type = 'l';
}

// An entry that carries its argument letters picks its form once and reads
// its operands on every run.
TEST_F(CallSitesTest, AnEntryWithItsOwnLettersReadsItsOperandsEachRun) {
  CodeAssembler code;
  const WordTableRecord* binary = nullptr;
  ASSERT_EQ(GetWordTable(kWordsBinary, &binary), 1);
  auto add = static_cast<uint16_t>(FindWordInTable("add", binary));
  uint16_t call = code.Symbol(CodeAssembler::Entry(kSymWord | kSymTypes, kWordsBinary, 0, add), nullptr, "ll");
  code.ConstantLong(20).ConstantLong(22).Call(call);
  for (int run = 0; run < 3; ++run) {
    MessageCapture messages;
    EXPECT_EQ(Execute(code), 1);
    EXPECT_EQ(messages.Count(), 0u);
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), 'l');
    EXPECT_EQ(GetLONGArg(1), 42);
    UnwindCallFrames(context_);
  }
}

// A call by name finds the definition of each run: replaced, then removed.
TEST_F(CallSitesTest, ACallByNameFollowsTheFunctionTable) {
  CodeUnit* program = Compile("LONG f(LONG x) { return x + 1; }\nLONG r = f(2);");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(RunAgain(context_, program), 1);
  EXPECT_EQ(GlobalLong("r"), 3);
  ASSERT_NE(Compile("LONG f(LONG x) { return x * 10; }"), nullptr);
  EXPECT_EQ(RunAgain(context_, program), 1);
  EXPECT_EQ(GlobalLong("r"), 20);
  // A better match appears: a float parameter loses to the long one.
  ASSERT_NE(Compile("LONG g(FLOAT x) { return 1; }\nLONG s = g(2);"), nullptr);
  CodeUnit* callsG = programs_.back();
  EXPECT_EQ(RunAgain(context_, callsG), 1);
  EXPECT_EQ(GlobalLong("s"), 1);
  ASSERT_NE(Compile("LONG g(LONG x) { return 2; }"), nullptr);
  EXPECT_EQ(RunAgain(context_, callsG), 1);
  EXPECT_EQ(GlobalLong("s"), 2);
  CodeUnit* f = nullptr;
  ASSERT_EQ(FindUserFunctionBySignature("f", "l", &f), 1);
  ASSERT_EQ(RemoveUserFunction(&f), 1);
  Clear();
  EXPECT_EQ(RunAgain(context_, program), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{141, 2, -1, "f"}}));
}

// Exact names: the call of F no longer finds f.
TEST_F(CallSitesTest, ACallByNameFollowsTheNameCompare) {
  CodeUnit* program = Compile("LONG f(LONG x) { return x + 1; }\nLONG r = F(4);");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(RunAgain(context_, program), 1);
  EXPECT_EQ(GlobalLong("r"), 5);
  SetExactNameCompares(true);
  Clear();
  EXPECT_EQ(RunAgain(context_, program), -1);
  SetExactNameCompares(false);
  EXPECT_EQ(Reports(), (std::vector<Report>{{141, 2, -1, "F"}}));
  Clear();
  EXPECT_EQ(RunAgain(context_, program), 1);
  EXPECT_EQ(GlobalLong("r"), 5);
}

std::vector<std::string> g_letters;
int16_t RecordLetters() {
  const char* letters = GetSTRINGArg(1);
  g_letters.push_back(letters ? letters : "(none)");
  PopArgs(GetArgCount());
  return 1;
}

// A word of one variable-list form gets the letters of each run pushed
// for its handler.
TEST_F(CallSitesTest, AVariableListWordGetsTheLettersOfEachRun) {
  int opcode = OpcodeNamed("_ZTEST_");
  ASSERT_GE(opcode, 0);
  ScopedOpcodeHandler handler(opcode, RecordLetters);
  g_letters.clear();
  CodeAssembler code;
  VariableRecord x{};
  x.kindFlags = kVarValue | kVarFlagNamed;
  x.type = 'l';
  uint16_t argument = code.Variable(x);
  const WordTableRecord* functions = nullptr;
  ASSERT_EQ(GetWordTable(kWordsFunctions, &functions), 1);
  uint16_t call = code.LateBound(kWordsFunctions, static_cast<uint16_t>(FindWordInTable("_ztest", functions)), 2);
  code.Push(argument).ConstantFloat(1).Call(call);
  for (char type : {'l', 'l', 'f', 'f', 'l'}) {
    MessageCapture messages;
    CoreTableAt<VariableRecord>(code.Unit()->variables, argument)->type = type;
    EXPECT_EQ(Execute(code), 1);
    EXPECT_EQ(messages.Count(), 0u);
    UnwindCallFrames(context_);
  }
  EXPECT_EQ(g_letters, (std::vector<std::string>{"lf", "lf", "ff", "ff", "lf"}));
}

// Code that a site map cannot follow (a word the executor does not run)
// still runs to that word, resolving what lies before it.
TEST_F(CallSitesTest, SitesAreMadeForTheCodeAsItIsNow) {
  CodeAssembler code;
  uint16_t sum = code.Fixed("PLUSll");
  code.ConstantLong(2).ConstantLong(3).Call(sum);
  MessageCapture messages;
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(GetLONGArg(1), 5);
  UnwindCallFrames(context_);
  CallSites* sites = UnitCallSites(code.Unit());
  ASSERT_NE(sites, nullptr);
  EXPECT_EQ(sites->sites.size(), 1u);
  // The code grows: its sites are mapped again when it runs.
  code.ConstantString("a;b").Op(Instruction::CLEAR_STACK_TOP).ConstantLong(4).Call(sum);
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(UnitCallSites(code.Unit()), sites);
  EXPECT_EQ(sites->sites.size(), 2u);
  EXPECT_NE(sites->At(static_cast<uint32_t>(code.Here() - 2)), nullptr);
  EXPECT_EQ(GetLONGArg(1), 9);
  EXPECT_EQ(messages.Count(), 0u);
}

}  // namespace
