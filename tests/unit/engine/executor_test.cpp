// The executor's instructions, symbol resolution, scopes, returns and the
// per-step checks, run from assembled byte code.
#include <gtest/gtest.h>
#include <pthread.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/arguments.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/resolve.h"
#include "engine/user_functions.h"
#include "qkcmd.h"
#include "support/message_capture.h"

namespace {

using Executor = RunningContext;

TEST_F(Executor, UnknownCodeWordsStopTheRun) {
  // Words from 1000 up are calls, 1000 plus the index of a symbol, so 999 is the last word below
  // them. The LINE_NUMBER in front gives the report a line to carry.
  for (uint16_t word : {0, 25, 7, 999}) {
    SCOPED_TRACE(word);
    MessageCapture messages;
    CodeAssembler code;
    code.Op(Instruction::LINE_NUMBER).Word(4).Word(word).ConstantLong(1);
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 75);
    EXPECT_EQ(messages.Last().argument, "Exec: Unrecognized Code");
    EXPECT_EQ(messages.Last().line, 4);
    EXPECT_EQ(messages.Last().column, -1);  // byte code carries no columns
    EXPECT_EQ(StackCount(), 0u);            // nothing after it ran
    // A stopped run leaves its frame, which is why the stack can still be read above. It is
    // unwound here while the unit it refers to exists, since each round assembles a new one.
    UnwindCallFrames(context_);
  }
}

TEST_F(Executor, JumpIfZeroNeedsANumberOnTheStack) {
  {
    MessageCapture messages;
    CodeAssembler code;
    // With nothing pushed there is no condition to test; the second block offers a string instead.
    // Both end in 520 before any jump, so the target 0 does not matter.
    code.Jump(Instruction::JZ, 0);
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 520);
    EXPECT_EQ(messages.Last().argument, "while or if");
    UnwindCallFrames(context_);
  }
  {
    MessageCapture messages;
    CodeAssembler code;
    code.ConstantString("x").Jump(Instruction::JZ, 0);
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 520);
  }
}

// JZ jumps on 0, 0.0 and missing, and leaves its condition on the stack.
TEST_F(Executor, JumpIfZeroKeepsItsCondition) {
  struct Case {
    bool isLong;
    uint32_t bits;
    bool jumps;
  };
  // The float with all bits set is the missing value. It is a NaN, so a plain compare with 0 would
  // not find it. The 0.5 guards the other side: cut to a long it would be 0 and jump wrongly.
  const Case cases[] = {{true, 0, true}, {true, 5, false}, {false, 0, true},
                        {false, 0xFFFFFFFFu, true}, {false, std::bit_cast<uint32_t>(0.5f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    MessageCapture messages;
    CodeAssembler code;
    if (c.isLong) code.ConstantLong(static_cast<int32_t>(c.bits)); else code.ConstantFloatBits(c.bits);
    code.Jump(Instruction::JZ);
    // The target is the last word of the jump, two bytes back from Here(). It can be filled in
    // only after the constant 111 is assembled, because the jump has to land behind it. A jump
    // taken leaves the condition alone on the stack; one not taken leaves two entries.
    uint16_t patch = code.Here() - 2;
    code.ConstantLong(111);
    code.Patch(patch, code.Here());
    EXPECT_EQ(Execute(code), 1);
    ASSERT_EQ(StackCount(), c.jumps ? 1u : 2u);
    // Arguments are counted from the top of the stack, so the condition is argument 1 when the 111
    // was skipped and argument 2 when it was pushed.
    VariableRecord* condition = GetArgRecord(c.jumps ? 1 : 2);
    EXPECT_EQ(condition->type, c.isLong ? 'l' : 'f');
    // Floats are compared by their bits as well, because the missing value, as a NaN, would not
    // equal itself.
    EXPECT_EQ(static_cast<uint32_t>(condition->longValue), c.bits);
    EXPECT_EQ(messages.Count(), 0u);
    UnwindCallFrames(context_);
  }
}

TEST_F(Executor, ConversionsReplaceTheirArgumentInPlace) {
  MessageCapture messages;
  CodeAssembler code;
  code.ConstantFloatBits(0xFFFFFFFFu).ConstantFloat(-2.7f).ConstantLong(3);
  // The byte after each conversion is the argument number counted from the top: 3 is the missing
  // float, pushed first, and 1 the long 3. The missing float turns into 0x80000001, the missing
  // long, and -2.7 is cut towards zero to -2.
  code.Op(Instruction::CONVERT_FTOL).Byte(3).Op(Instruction::CONVERT_FTOL).Byte(2);
  code.Op(Instruction::CONVERT_LTOF).Byte(1);
  EXPECT_EQ(Execute(code), 1);
  ASSERT_EQ(StackCount(), 3u);
  EXPECT_EQ(GetArgRecord(3)->type, 'l');
  EXPECT_EQ(GetLONGArg(3), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(GetArgRecord(2)->type, 'l');
  EXPECT_EQ(GetLONGArg(2), -2);
  EXPECT_EQ(GetArgRecord(1)->type, 'f');
  EXPECT_EQ(GetFLOATArg(1), 3.0f);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(Executor, StackInstructionsAndLines) {
  OutputCapture output;
  CodeAssembler code;
  // Only the topmost entry goes: of 1, 2, 3 the 3 is dropped, which leaves two entries with the 2
  // on top.
  code.ConstantLong(1).ConstantLong(2).ConstantLong(3).Op(Instruction::CLEAR_STACK_TOP);
  code.Op(Instruction::PRINT_NEW_LINE).Op(Instruction::HISTORY_FILE_NAME).Text("run.qvs");
  code.Op(Instruction::LINE_NUMBER).Word(12);
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(StackCount(), 2u);
  EXPECT_EQ(GetLONGArg(1), 2);
  EXPECT_EQ(output.Text(), "\n");
  EXPECT_EQ(context_->sourceFileName, "run.qvs");
  EXPECT_EQ(context_->line, 12);
  EXPECT_EQ(context_->column, -1);
  EXPECT_EQ(context_->tokenColumn, -1);
}

TEST_F(Executor, ColumnAndSheetInstructions) {
  MessageCapture messages;
  ASSERT_EQ(SetGlobalSTRING("which", "S"), 1);
  CodeAssembler code;
  uint16_t x = code.ColumnVariable("x", 'F');
  // Each column instruction takes the length off the stack and leaves the reference to x. The two
  // references are the two entries counted after the run. The column is made with 3 rows and then
  // brought to 5.
  code.Push(x).ConstantLong(3).Op(Instruction::CREATE_COL).Push(x).ConstantLong(5).Op(Instruction::CHANGE_COLLENGTH);
  // T is made current; "*which" names S, the value of the global which.
  code.ConstantString("T").Op(Instruction::CREATE_DATASHEET).ConstantString("*which").Op(Instruction::SET_CURRENTDS);
  code.Op(Instruction::LINE_NUMBER).Word(4).ConstantString("nosuch").Op(Instruction::SET_CURRENTDS);
  EXPECT_EQ(Execute(code), -1);  // the report stops the run after the step
  EXPECT_EQ(StackCount(), 2u);   // the lengths and the names went
  int column = DsFindColumnByName(sheet_, "x");
  ASSERT_GT(column, 0);
  ASSERT_NE(DsGetColumn(sheet_, column), nullptr);
  EXPECT_EQ(DsGetColumn(sheet_, column)->length, 5);
  int32_t made = DsFindSheetByName(context_->dataSet, "T");
  EXPECT_GT(made, 0);
  EXPECT_EQ(context_->currentSheet, sheet_);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, -9);
  EXPECT_EQ(messages.Last().argument, "nosuch");
  EXPECT_EQ(messages.Last().line, 4);
  UnwindCallFrames(context_);
  // The sheet T is tied to no scope and is still there after the run, so the test has to remove it
  // itself.
  DsRemoveDataSheet(made, 0);
}

TEST_F(Executor, GotoIntoAClosedScope) {
  MessageCapture messages;
  CodeAssembler code;
  // The second operand of the goto is the scope it leads to. Only scope 2 is open above the unit's
  // own scope 0, so there is no scope 5 to go back to and 571 is reported. Had the jump been made,
  // offset 0 would enter scope 2 again.
  code.Op(Instruction::ENTERING_SCOPE).Word(2).Goto(0, 5);
  EXPECT_EQ(Execute(code), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 571);
  EXPECT_EQ(messages.Last().column, -1);
}

// What a probe handler saw each time it ran: the current sheet and the
// sheet of each scope binding of the running unit.
struct SheetsSeen {
  int16_t current;
  std::vector<int16_t> bound;
};
std::vector<SheetsSeen> g_seen;

// Runs as an opcode handler in the middle of the program, because the bindings must be read while
// the scopes are open: closing a scope sets the sheet in its binding to -1. Returning 1 lets the
// run go on.
int16_t RecordSheets() {
  SheetsSeen seen{CurrentContext()->currentSheet, {}};
  CORE_TABLE* bindings = CurrentUnit()->scopeBindings;
  for (uint32_t i = 0; i < bindings->count; ++i) seen.bound.push_back(CoreTableAt<ScopeBinding>(bindings, i)->sheet);
  g_seen.push_back(seen);
  return 1;
}

// Blocks get an unnamed sheet each; a goto out of them removes both and the
// sheet current before them is current again.
TEST_F(Executor, GotoLeavesScopesAndTheirSheets) {
  g_seen.clear();
  ScopedOpcodeHandler installed(OpcodeNamed("_TESTCOM1c"), RecordSheets);
  MessageCapture messages;
  CodeAssembler code;
  code.Binding(kScopeTempSheetName, 1);
  code.Binding(kScopeTempSheetName, 2);
  uint16_t record = code.Fixed("_TESTCOM1c");
  code.Op(Instruction::ENTERING_SCOPE).Word(1).Call(record);
  code.Op(Instruction::ENTERING_SCOPE).Word(2).Call(record);
  // Here() is taken before the goto is assembled. The goto and the constant behind it take six
  // bytes each, so the target is the end of the code. Scope 0 as the second operand makes the one
  // jump close scopes 2 and 1.
  code.Goto(static_cast<uint16_t>(code.Here() + 6 + 6), 0);
  code.ConstantLong(99);  // jumped over
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  ASSERT_EQ(g_seen.size(), 2u);
  // The bindings stand in the order they were added, so index 0 is the outer block and index 1 the
  // inner one. Each sheet is taken from the probe call made inside its own block, when that
  // block's sheet is the current one.
  int16_t first = g_seen[0].bound[0];
  int16_t second = g_seen[1].bound[1];
  EXPECT_GE(first, kDsFirstSecondSheet);
  EXPECT_GE(second, kDsFirstSecondSheet);
  EXPECT_NE(first, second);
  EXPECT_EQ(g_seen[0].current, first);
  EXPECT_EQ(g_seen[1].current, second);
  EXPECT_EQ(g_seen[1].bound[0], first);
  EXPECT_EQ(DsSheetExists(first), 0);
  EXPECT_EQ(DsSheetExists(second), 0);
  // Just the unit's own scope 0 is left, which shows that both blocks were closed and not the
  // inner one alone.
  ASSERT_EQ(code.Unit()->scopeStack->count, 1u);
  EXPECT_EQ(*CoreTableAt<int16_t>(code.Unit()->scopeStack, 0), 0);
  EXPECT_EQ(context_->currentSheet, sheet_);
  EXPECT_EQ(StackCount(), 0u);
}

TEST_F(Executor, LeavingAScopeRemovesItsSheet) {
  MessageCapture messages;
  CodeAssembler code;
  code.Binding(kScopeTempSheetName, 1);
  code.Op(Instruction::ENTERING_SCOPE).Word(1).Op(Instruction::LEAVING_SCOPE);
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(code.Unit()->scopeStack->count, 1u);
  // The binding itself stays in the table for the life of the unit; its sheet goes back to -1 so
  // that it does not keep the number of a removed sheet.
  EXPECT_EQ(CoreTableAt<ScopeBinding>(code.Unit()->scopeBindings, 0)->sheet, -1);
  EXPECT_EQ(context_->currentSheet, sheet_);
}

// One late-bound entry picks the opcode from the types each time it runs.
TEST_F(Executor, LateBoundCallsPickTheirOpcodeWhenTheyRun) {
  const WordTableRecord* binary = nullptr;
  ASSERT_EQ(GetWordTable(kWordsBinary, &binary), 1);
  // The symbol below picks its word by this index, so the name is checked first. If the table
  // changed, the test would stop here and not fail later with a puzzling result.
  ASSERT_STREQ(WordName(binary, 2), "divide");
  MessageCapture messages;
  CodeAssembler code;
  uint16_t divide = code.LateBound(kWordsBinary, 2, 2);
  code.ConstantLong(7).ConstantLong(2).Call(divide);
  code.ConstantFloat(1).ConstantFloat(4).Call(divide);
  EXPECT_EQ(code.Unit()->symbols->count, 1u);
  // With floatDivision at 0 two longs divide as longs, 7 / 2 = 3. The second call goes through the
  // same symbol with floats and gives 1 / 4 = 0.25, so a choice kept from the first call would be
  // wrong.
  context_->floatDivision = 0;
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  ASSERT_EQ(StackCount(), 2u);
  EXPECT_EQ(GetArgRecord(2)->type, 'l');  // DIVll under integer division
  EXPECT_EQ(GetLONGArg(2), 3);
  EXPECT_EQ(GetArgRecord(1)->type, 'f');  // DIVff
  EXPECT_EQ(GetFLOATArg(1), 0.25f);
}

TEST_F(Executor, LateBoundCallWithoutAMatchingForm) {
  MessageCapture messages;
  CodeAssembler code;
  // No form of divide takes a string and a long, so the choice fails when the call runs. The
  // symbol is made without a name of its own; the one in the report comes from the word table.
  code.ConstantString("a").ConstantLong(2).Call(code.LateBound(kWordsBinary, 2, 2));
  EXPECT_EQ(Execute(code), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 141);
  EXPECT_EQ(messages.Last().argument, "divide");
}

// A variable-list word finds the type letters of its arguments above them.
TEST_F(Executor, VariableListWordGetsTheTypeLetters) {
  // An opcode handler takes no parameters and a member of a local struct cannot use the test's
  // ordinary locals, so the probe hands back what it saw through statics.
  static std::string seen;
  static uint32_t depth = 0;
  struct Probe {
    static int16_t Handler() {
      seen = GetSTRINGArg(1) ? GetSTRINGArg(1) : "(null)";
      depth = GetArgCount();
      return 1;
    }
  };
  ASSERT_EQ(OpcodeNamed("_ZTEST_"), 278);
  ScopedOpcodeHandler installed(278, Probe::Handler);
  MessageCapture messages;
  CodeAssembler code;
  code.ConstantLong(1).ConstantFloat(2).Call(code.LateBound(kWordsFunctions, 1, 2));
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  // The letters follow the order of pushing: the long 1 and then the float 2 give "lf". The text
  // lies on top as an argument of its own, which makes the depth 3 for a call with two arguments.
  EXPECT_EQ(seen, "lf");
  EXPECT_EQ(depth, 3u);
}

TEST_F(Executor, CallTextsOfSymbols) {
  CodeAssembler code;
  std::string longName(40, 'n');
  uint16_t fixed = code.Symbol(CodeAssembler::Entry(kSymName | kSymOpcode, kWordsFunctions, 280, 0), longName.c_str());
  uint16_t late = code.LateBound(kWordsBinary, 2, 2);
  char text[kSymbolTextSize];
  int opcode = 0;
  // The word for a call is 1000 plus the symbol's index. With false as the third argument the text
  // is filled in but no opcode is given: opcode becomes -1 even for the symbol that names opcode
  // 280. The name of 40 letters is cut to 31.
  EXPECT_EQ(ResolveCode(code.Unit(), static_cast<uint16_t>(1000 + fixed), false, &opcode, text), 1);
  EXPECT_EQ(std::string(text), longName.substr(0, 31));
  EXPECT_EQ(opcode, -1);
  EXPECT_EQ(ResolveCode(code.Unit(), static_cast<uint16_t>(1000 + late), false, &opcode, text), 1);
  EXPECT_STREQ(text, "divide");
}

// Both kinds of user-function symbol call the function: its parameter gets
// the argument, which leaves the caller's stack, and its result comes back
// onto it. A probe in the slot of _TestCom1 sees that stack.
TEST_F(Executor, UserFunctionSymbolsCallTheFunction) {
  static int32_t seen = 0;
  static uint32_t depth = 0;
  struct Probe {
    static int16_t Handler() {
      seen = GetLONGArg(1);
      depth = GetArgCount();
      return 1;
    }
  };
  CodeAssembler g("g", "l", 'l');
  // The parameter x is variable 0 of the unit, the one Push(0) reads below. The function returns x
  // + 1, so the argument 41 gives 42.
  g.Local("x", 'l', kScopeArgument);
  ASSERT_EQ(AddParameterName(g.Unit(), "x"), 1);
  g.Push(0).ConstantLong(1).Call(g.Fixed("PLUSll")).Op(Instruction::RETURN_INSTRUCTION);
  // The unit is released from its assembler to be registered. It has to stay registered until the
  // last run of this test, because both kinds of symbol lead to it; RemoveUserFunction at the end
  // takes it out.
  CodeUnit* function = g.Release();
  ASSERT_EQ(RegisterUserFunction(function, nullptr), 1);
  ScopedOpcodeHandler probe(OpcodeNamed("_TESTCOM1c"), Probe::Handler);
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    MessageCapture messages;
    CodeAssembler code;
    SymbolEntry bound = CodeAssembler::Entry(kSymUserFunction, kWordsUserFunctions, 0, 0);
    bound.unit = function;
    // The first round has the unit in the symbol itself. The second has only a name and an
    // argument count and looks the function up when the call runs; "G" finds g, so the case of the
    // letters does not count here.
    uint16_t call = which == 0 ? code.Symbol(bound)
                               : code.Symbol(CodeAssembler::Entry(kSymName | kSymCount, kWordsUserFunctions, 1, 0), "G");
    code.ConstantLong(41).Call(call).Call(code.Fixed("_TESTCOM1c"));
    seen = depth = 0;
    EXPECT_EQ(PrepareProgram(context_, code.Unit()), 0);
    // RunProgram unwinds the frame when it ends, so the stack could not be read afterwards. That
    // is why the result is looked at by the probe, as the last call of the program.
    EXPECT_EQ(RunProgram(context_), 1);
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(depth, 1u);
  }
  // A call bound when it runs finds no form for a string.
  MessageCapture messages;
  CodeAssembler code;
  code.ConstantString("a").Call(code.Symbol(CodeAssembler::Entry(kSymName | kSymCount, kWordsUserFunctions, 1, 0), "g"));
  EXPECT_EQ(PrepareProgram(context_, code.Unit()), 0);
  EXPECT_EQ(RunProgram(context_), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 141);
  EXPECT_EQ(messages.Last().argument, "g");
  EXPECT_EQ(RemoveUserFunction(&function), 1);
}

int g_routineCalls = 0;
int CountingRoutine() { return ++g_routineCalls; }

TEST_F(Executor, OtherSymbolKinds) {
  g_routineCalls = 0;
  MessageCapture messages;
  CodeAssembler code;
  SymbolEntry routine = CodeAssembler::Entry(kSymRoutine, 0, 0, 0);
  // The symbol carries a function pointer, which the call uses directly. What the routine returns,
  // 1 and then 2, is not pushed: the only entry left after the run is the 1.5 from ABS.
  routine.routine = CountingRoutine;
  uint16_t direct = code.Symbol(routine);
  // A word found by its name when the call runs.
  uint16_t byName = code.Symbol(CodeAssembler::Entry(kSymName | kSymCount, kWordsFunctions, 1, 0), "ABS");
  code.Call(direct).ConstantFloat(-1.5f).Call(byName).Call(direct);
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(g_routineCalls, 2);
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(GetFLOATArg(1), 1.5f);
}

TEST_F(Executor, SymbolsThatCannotBeResolved) {
  struct Case {
    const char* name;
    uint16_t count;
    int number;
    const char* text;
  };
  // Just one float is pushed in both cases. The name is looked up first: "nosuch" fails there with
  // 527, while "abs" is found and fails with 592 because its symbol asks for three arguments.
  const Case cases[] = {
      {"nosuch", 1, 527, "nosuch"},
      {"abs", 3, 592, "abs"},  // fewer arguments than the call needs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageCapture messages;
    CodeAssembler code;
    code.ConstantFloat(1).Call(code.Symbol(CodeAssembler::Entry(kSymName | kSymCount, kWordsFunctions, c.count, 0), c.name));
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, c.number);
    EXPECT_EQ(messages.Last().argument, c.text);
    UnwindCallFrames(context_);
  }
  MessageCapture messages;
  CodeAssembler code;
  code.Call(3);  // no such entry
  EXPECT_EQ(Execute(code), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
}

TEST_F(Executor, ChangingTheTypeOfAVariable) {
  MessageCapture messages;
  CodeAssembler code;
  uint16_t v = code.Local("v", 'f', 1);
  UnitVariable(code.Unit(), v)->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
  // Both changes work on the one reference pushed. The first turns the missing float into the
  // missing long, 0x80000001; the second finds the type already right and must leave that value as
  // it is.
  code.Push(v).Op(Instruction::CHANGE_DATA_TYPE).Byte('l').Op(Instruction::CHANGE_DATA_TYPE).Byte('l');
  EXPECT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(UnitVariable(code.Unit(), v)->type, 'l');
  EXPECT_EQ(UnitVariable(code.Unit(), v)->longValue, static_cast<int32_t>(0x80000001u));
  UnwindCallFrames(context_);
  // A scalar retyped to a column becomes an empty column of its name in the
  // current sheet.
  CodeAssembler column;
  uint16_t c = column.Local("c", 'f', 1);
  column.Push(c).Op(Instruction::CHANGE_DATA_TYPE).Byte('F');
  EXPECT_EQ(Execute(column), 1);
  EXPECT_EQ(messages.Count(), 0u);
  const VariableRecord& record = *UnitVariable(column.Unit(), c);
  EXPECT_EQ(VariableKind(record), kVarColumnRef);
  EXPECT_EQ(record.type, 'F');
  // The variable no longer holds a value but refers to the column by its name and by the number of
  // its sheet, which is in sheetPart.
  EXPECT_EQ(record.refFlags, kVarRefColumnName | kVarRefHasSheet | kVarRefSheetNumber);
  EXPECT_EQ(record.sheetPart, sheet_);
  EXPECT_GT(DsFindColumnByName(sheet_, "c"), 0);
  EXPECT_EQ(GetOpRefType(column.Unit(), c, false), 'F');
}

TEST_F(Executor, CurrentDataSheet) {
  MessageCapture messages;
  context_->currentSheet = -1;
  // A sheet that does not exist is refused and the context keeps what it had, here -1 for no
  // sheet. This call only returns -5; the single message counted further down comes from
  // FetchCurrentDataSheet.
  EXPECT_EQ(SetCurrentDataSheet(9999), -5);
  EXPECT_EQ(context_->currentSheet, -1);
  EXPECT_EQ(FetchCurrentDataSheet(), sheet_);  // the data set's current sheet
  EXPECT_EQ(context_->currentSheet, sheet_);
  EXPECT_EQ(SetCurrentDataSheet(sheet_), 0);
  DsRemoveDataSheet(sheet_, 0);
  context_->currentSheet = -1;
  EXPECT_EQ(FetchCurrentDataSheet(), -5);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, -5);
  EXPECT_EQ(messages.Count(), 1u);
  // A run does not start without a current sheet.
  CodeAssembler code;
  code.ConstantLong(1);
  // Preparing does not look for a sheet, so it succeeds; the fetch at the start of RunProgram is
  // what fails.
  ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
  EXPECT_EQ(RunProgram(context_), -1);
  EXPECT_EQ(messages.Last().number, -5);
}

TEST_F(Executor, ProvidersGiveTheCurrentLineUntilCleared) {
  MessageCapture messages;
  context_->line = 8;
  context_->column = -1;
  UtlReportMessage(10265, "");
  EXPECT_EQ(messages.Last().line, 8);
  EXPECT_EQ(ClearContextCallbacks(), 0);
  UtlReportMessage(10265, "");
  EXPECT_EQ(messages.Last().line, -1);
  SetCurrentContext(context_);  // puts them back
}

// ---------------------------------------------------------------- returns

class Returns : public RunningContext {
 protected:
  // A program frame is current, as it is when a built-in runs.
  void SetUp() override {
    RunningContext::SetUp();
    // The constant leaves one entry on the program's stack, so a result handed back to the caller
    // makes it two. The assembler is a member because its unit has to last as long as the current
    // frame.
    program_.ConstantLong(0);
    ASSERT_EQ(Execute(program_), 1);
  }
  CodeAssembler program_;
};

TEST_F(Returns, AFunctionUnitHandsOutItsConvertedResult) {
  MessageCapture messages;
  CodeAssembler g("g", "v", 'l');
  // The function is declared to return a long, so the 2.7 is converted on the way out and cut to
  // 2.
  g.ConstantFloat(2.7f).Op(Instruction::RETURN_INSTRUCTION);
  VariableRecord result{};
  uint16_t count = 0;
  EXPECT_EQ(RunFunctionUnit(g.Unit(), 0, &result, &count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(result.type, 'l');
  EXPECT_EQ(result.longValue, 2);
  EXPECT_EQ(messages.Count(), 0u);
  // The caller's frame is current again with the result on its stack.
  EXPECT_EQ(CurrentCallFrame()->unit, program_.Unit());
  EXPECT_EQ(StackCount(), 2u);
  EXPECT_EQ(GetLONGArg(1), 2);
}

TEST_F(Returns, AResultOfTheWrongType) {
  MessageCapture messages;
  CodeAssembler g("g", "v", 's');
  // A number is converted to another number type, as in the test above, but not to a text. The
  // result is refused with 346, nothing is handed out, and the function's frame is ended
  // nevertheless.
  g.ConstantFloat(2.7f).Op(Instruction::RETURN_INSTRUCTION);
  VariableRecord result{};
  uint16_t count = 0;
  RunFunctionUnit(g.Unit(), 0, &result, &count);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 346);
  EXPECT_EQ(messages.Last().text,
            "In the function g, the data type of the value being returned is incorrect. The actual data type is "
            "'f', while the required type is 's'.");
  EXPECT_EQ(CurrentCallFrame()->unit, program_.Unit());
}

// The copy the check made is given back (the sanitizer finds a leak).
TEST_F(Returns, AStringWhereALongIsRequired) {
  MessageCapture messages;
  CodeAssembler g("g", "v", 'l');
  g.ConstantString("text").Op(Instruction::RETURN_INSTRUCTION);
  // Starts at 9 so that a write of either 0 or 1 would show. The call returns 1 although the
  // result was refused, so the status alone does not tell a caller that a value came back.
  uint16_t count = 9;
  EXPECT_EQ(RunFunctionUnit(g.Unit(), 0, nullptr, &count), 1);
  EXPECT_EQ(count, 9u);  // nothing handed out
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 346);
  EXPECT_NE(messages.Last().text.find("The actual data type is 's', while the required type is 'l'."), std::string::npos);
}

TEST_F(Returns, AStringResultIsTheFunctionsOwnCopy) {
  MessageCapture messages;
  CodeAssembler g("g", "v", 's');
  // The text behind the return must not be reached; if it were, "after" would be on top of the
  // stack.
  g.ConstantString("made").Op(Instruction::RETURN_INSTRUCTION).ConstantString("after");
  EXPECT_EQ(RunFunctionUnit(g.Unit(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_STREQ(GetSTRINGArg(1), "made");
}

TEST_F(Returns, AFunctionEndingWithoutAValue) {
  MessageCapture messages;
  CodeAssembler h("h", "v", 'f');
  h.ConstantFloat(1);
  // Frame, run and return are done one by one here to see the status of each. Exec ends normally
  // at the end of the code, and the 1 still on the stack does not count as a result because no
  // return instruction ran.
  ASSERT_EQ(PushCallFrame(context_, h.Unit(), kFunctionUnitFlags, 1, 1), 1);
  EXPECT_EQ(Exec(context_), 1);
  EXPECT_EQ(ReturnFromUnit(context_, 1), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 10534);
  EXPECT_EQ(messages.Last().argument, "h");
  EXPECT_FALSE(UtlIsRunStopped());  // a warning
  // The frame ended all the same.
  EXPECT_EQ(CurrentCallFrame()->unit, program_.Unit());
}

// A call the unit makes runs to its end inside RunFunctionUnit; only the
// unit's own end hands out a result.
TEST_F(Returns, CallsInsideAFunctionUnitRunToTheirEnd) {
  static CodeUnit* inner = nullptr;
  struct Probe {
    // The handler only pushes the frame and returns; the callee's code runs after that. Its 40
    // comes back onto g's stack, where PLUSll adds 2 to give 42.
    static int16_t Call() { return static_cast<int16_t>(PushCallFrame(CurrentContext(), inner, kFunctionUnitFlags, 1, 1)); }
  };
  CodeAssembler callee("callee", "v", 'l');
  callee.ConstantLong(40).Op(Instruction::RETURN_INSTRUCTION);
  inner = callee.Unit();
  ScopedOpcodeHandler installed(OpcodeNamed("_TESTCOM1c"), Probe::Call);
  MessageCapture messages;
  CodeAssembler g("g", "v", 'l');
  g.Call(g.Fixed("_TESTCOM1c")).ConstantLong(2).Call(g.Fixed("PLUSll")).Op(Instruction::RETURN_INSTRUCTION);
  VariableRecord result{};
  uint16_t count = 0;
  EXPECT_EQ(RunFunctionUnit(g.Unit(), 0, &result, &count), 1);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(result.longValue, 42);
  EXPECT_EQ(CurrentCallFrame()->unit, program_.Unit());
}

// ---------------------------------------------------------------- runs

TEST_F(Executor, ARunFetchesTheSheetAndTellsTheCommandLibraryAtItsEnd) {
  MessageCapture messages;
  CodeAssembler code;
  code.ConstantLong(1);
  ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
  int ends = CmdGetRunEndCount();
  // With -1 the run has to fetch a sheet for itself. It puts the context back at its end, so -1 is
  // expected again afterwards and not the sheet it used.
  context_->currentSheet = -1;
  EXPECT_EQ(RunProgram(context_), 1);
  EXPECT_EQ(CmdGetRunEndCount(), ends + 1);
  EXPECT_EQ(context_->currentSheet, -1);
  EXPECT_EQ(context_->sheetTaken, 0);
  EXPECT_EQ(context_->currentFrame->argStack, nullptr);  // unwound
  EXPECT_EQ(messages.Count(), 0u);
}

// A frame that cannot be completed takes nothing with it.
TEST_F(Executor, PreparingWhenMemoryIsShort) {
  MessageCapture messages;
  CodeAssembler code;
  code.Binding("Scoped", 0);
  code.ConstantLong(1);
  int status = -1;
  // Each round makes a later allocation fail. Once k is beyond the last allocation of
  // PrepareProgram the call succeeds and the loop ends; the 100 only keeps a lasting failure from
  // looping forever.
  for (int k = 1; k < 100 && status != 0; ++k) {
    UtlFailAllocationAt(k);
    status = PrepareProgram(context_, code.Unit());
    // Switched off in every round, because in the successful one the failure has not come up yet
    // and would hit a later allocation.
    UtlFailAllocationAt(0);
    if (status != 0) {
      EXPECT_EQ(context_->currentFrame->argStack, nullptr) << k;
      EXPECT_EQ(context_->currentFrame->unit, nullptr) << k;
      EXPECT_EQ(code.Unit()->savedSheets, nullptr) << k;
    }
  }
  ASSERT_EQ(status, 0);
  // The failed allocations left the run state stopped, and Exec would end with -1 after its first
  // step without this reset.
  UtlResetRunStop();
  EXPECT_EQ(Exec(context_), 1);
}

TEST_F(Executor, AProgramWithoutCodeCannotBePrepared) {
  CodeAssembler code;
  EXPECT_EQ(PrepareProgram(context_, code.Unit()), -1);
}

TEST_F(Executor, StopStateAndUserBreakEndTheRunBeforeTheNextStep) {
  CodeAssembler code;
  code.ConstantLong(1);
  {
    MessageCapture messages;
    UtlSetRunState(1);
    EXPECT_EQ(IsRunStopped(), 1);
    EXPECT_EQ(Execute(code), -1);  // a pending stop ends it after the step
    EXPECT_EQ(StackCount(), 1u);
    UnwindCallFrames(context_);
  }
  {
    MessageCapture messages;
    // A break is seen before the step and a pending stop after it: here the constant is not pushed
    // and the stack stays empty, while the block above ends with one entry.
    UtlRequestUserBreak();
    EXPECT_EQ(Execute(code), -1);
    EXPECT_EQ(StackCount(), 0u);
    EXPECT_EQ(messages.Count(), 0u);  // no message of the executor's own
  }
}

// Below the margin the run ends at its first step with 585.
TEST_F(Executor, StackGuardOnASmallThread) {
  CodeAssembler code;
  code.ConstantLong(1);
  ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
  struct Run {
    InterpContext* context = nullptr;
    int status = 0;
    std::vector<UtlMessage> messages;
    static void* Body(void* data) {
      auto* run = static_cast<Run*>(data);
      MessageCapture capture;
      run->status = Exec(run->context);
      // The capture ends with this function, so its messages are copied into run for the test to
      // read after the join.
      run->messages = capture.Messages();
      return nullptr;
    }
  } run;
  run.context = context_;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The whole stack of 192 KB is smaller than the margin the executor wants free, so the check
  // fails at once, before the constant is pushed.
  pthread_attr_setstacksize(&attributes, 192 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, Run::Body, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.status, -1);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0].number, 585);
  EXPECT_EQ(run.messages[0].line, -1);
  EXPECT_EQ(run.messages[0].column, -1);
  EXPECT_EQ(StackCount(), 0u);
  // The same code on this thread runs to its end.
  MessageCapture messages;
  // The failed run took no step, so the frame prepared above can be run from its start without
  // preparing it again.
  EXPECT_EQ(Exec(context_), 1);
  EXPECT_EQ(StackCount(), 1u);
}

TEST(RunState, ExportsPassThroughToTheUtilityLibrary) {
  MessageCapture messages;
  SetStatementFlag(3);
  EXPECT_EQ(GetStatementFlag(), 3);
  SetStatementFlag(0);
  SetRunState(2);
  EXPECT_EQ(GetRunState(), 2);
  EXPECT_EQ(IsRunStopped(), 1);
  // An error report raises the stop count by one. ResetRunStop then clears both the count and the
  // state set above, and either one left over would disturb later tests.
  UtlReportMessage(75, "x");
  EXPECT_EQ(GetRunStopCount(), 1);
  EXPECT_EQ(ResetRunStop(), 0);
  EXPECT_EQ(GetRunState(), 0);
  EXPECT_EQ(GetRunStopCount(), 0);
  EXPECT_EQ(IsRunStopped(), 0);
}

TEST(InterpPrintf, FormatsUnderTheCLocaleAndCutsLongTexts) {
  OutputCapture output;
  // The return value is the number of characters written: 8 for 2.500000, two bars, the a and the
  // 7 make 12.
  EXPECT_EQ(InterpPrintf("%f|%s|%d", 2.5, "a", 7), 12);
  EXPECT_EQ(output.Text(), "2.500000|a|7");
  std::string longText(3000, 'x');
  // The text is cut to 2047 characters and the cut length is returned, where the standard printf
  // would give 3000. The capture adds up both calls, hence 12 + 2047 below.
  EXPECT_EQ(InterpPrintf("%s", longText.c_str()), 2047);
  EXPECT_EQ(output.Text().size(), 12u + 2047u);
}

}  // namespace
