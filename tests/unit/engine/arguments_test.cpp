// Argument getters, result pushes, the variable store, the untyped and
// string assignments, globals by name and the scalar listings.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "assembler.h"
#include "engine/arguments.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "support/message_capture.h"

namespace {

// Checks how values move between the argument stack, a unit's variable table and the globals known
// by name. Most tests assemble a short unit, execute it so that its arguments stay on the stack,
// then call the getters, pushes or stores directly and inspect the records left behind. Arguments
// are numbered from the top, so 1 is the one pushed last. Errors show up as a return value
// together with a numbered message, which a capture object collects for the test.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

using Arguments = RunningContext;

// The pushes 3, "s" and -2.7 are read back as arguments 3, 2 and 1. The value getters convert
// between numbers, while the pointer getters demand the exact type and give null otherwise.
TEST_F(Arguments, GettersConvertOrGiveTheValueForNone) {
  CodeAssembler code;
  code.ConstantLong(3).ConstantString("s").ConstantFloat(-2.7f);
  ASSERT_EQ(Execute(code), 1);
  ASSERT_EQ(GetArgCount(), 3u);
  EXPECT_EQ(GetFLOATArg(3), 3.0f);
  // The float for none is a NaN, which compares unequal even to itself, so its bits are compared
  // instead.
  EXPECT_EQ(std::bit_cast<uint32_t>(GetFLOATArg(2)), 0xFFFFFFFFu);
  // Conversion cuts towards zero: -2.7 gives -2, not -3.
  EXPECT_EQ(GetLONGArg(1), -2);
  // The long for none is one above the smallest 32-bit value, so it differs from kMin.
  EXPECT_EQ(GetLONGArg(2), -2147483647);
  EXPECT_EQ(GetSTRINGArg(1), nullptr);
  EXPECT_STREQ(GetSTRINGArg(2), "s");
  EXPECT_EQ(GetFLOATArgPtr(3), nullptr);
  ASSERT_NE(GetFLOATArgPtr(1), nullptr);
  EXPECT_EQ(*GetFLOATArgPtr(1), -2.7f);
  ASSERT_NE(GetLONGArgPtr(3), nullptr);
  EXPECT_EQ(GetLONGArgPtr(1), nullptr);
  // Beyond the stack: nothing is read.
  for (uint32_t n : {0u, 4u, 1000u}) {
    // Numbering starts at 1 and three arguments are present, so 0 and 4 are the nearest misses on
    // either side.
    EXPECT_EQ(std::bit_cast<uint32_t>(GetFLOATArg(n)), 0xFFFFFFFFu) << n;
    EXPECT_EQ(GetLONGArg(n), static_cast<int32_t>(0x80000001u)) << n;
    EXPECT_EQ(GetSTRINGArg(n), nullptr) << n;
    EXPECT_EQ(GetFLOATArgPtr(n), nullptr) << n;
  }
  // Reads the argument at position 3, yet the stack shrinks by one entry, not by three.
  EXPECT_EQ(PopLONGArg(3), 3);
  EXPECT_EQ(GetArgCount(), 2u);
}

TEST_F(Arguments, GettersReadGlobalsThroughTheirEntry) {
  CodeAssembler code;
  uint16_t x = code.Global("X", 'l');
  code.Push(x);
  ASSERT_EQ(Execute(code), 1);
  // The pointer leads to the global's own storage, so a write through it is seen both by the
  // lookup by name and by a later read of the argument.
  ASSERT_NE(GetLONGArgPtr(1), nullptr);
  *GetLONGArgPtr(1) = 41;
  int32_t value = 0;
  EXPECT_EQ(GetGlobalLONG("X", &value), 1);
  EXPECT_EQ(value, 41);
  EXPECT_EQ(GetFLOATArg(1), 41.0f);
}

TEST_F(Arguments, PopArgsPushEmptiesAShortStack) {
  CodeAssembler code;
  code.ConstantLong(1).ConstantLong(2);
  ASSERT_EQ(Execute(code), 1);
  // Asks to pop five where two are present: the stack is emptied without an error and the result
  // becomes the sole argument.
  EXPECT_EQ(PopArgsPushLONGResult(5, 7), 1);
  ASSERT_EQ(GetArgCount(), 1u);
  EXPECT_EQ(GetArgRecord(1)->type, 'l');
  EXPECT_EQ(GetLONGArg(1), 7);
  // A null string still pushes a record of type 's'; just its text is null.
  EXPECT_EQ(PushSTRINGResult(nullptr), 1);
  EXPECT_EQ(GetArgRecord(1)->type, 's');
  EXPECT_EQ(GetSTRINGArg(1), nullptr);
  EXPECT_EQ(NewLONGTemp(9), 9);  // appended, not pushed
  EXPECT_EQ(GetArgCount(), 2u);
}

// Stands in for an opcode's handler: it takes both operands and leaves one float, passing on the
// push's status as its own.
int16_t PopTwoPushAFloat() { return static_cast<int16_t>(PopArgsPushFLOATResult(2, 1.5f)); }

// Popped temporaries stay in the table until the statement clears the stack.
TEST_F(Arguments, TemporariesStayUntilTheStackIsCleared) {
  ScopedOpcodeHandler installed(OpcodeNamed("PLUSFF"), PopTwoPushAFloat);
  for (bool clear : {false, true}) {
    CodeAssembler code;
    code.ConstantLong(1).ConstantLong(2).Call(code.Fixed("PLUSFF"));
    if (clear) code.Op(Instruction::CLEAR_STACK);
    // Taken after assembly and before execution, so it is the table's size without temporaries.
    uint16_t declared = code.Unit()->declaredCount;
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(GetArgCount(), clear ? 0u : 1u);
    // The three extra entries are the two popped longs and the pushed float. Clearing the stack
    // brings the table back to its declared entries.
    EXPECT_EQ(code.Unit()->variables->count, clear ? declared : declared + 3u);
    if (!clear) {
      EXPECT_EQ(GetFLOATArg(1), 1.5f);
    }
  }
}

TEST_F(Arguments, ObjectResultsHoldAUseOfTheirColumn) {
  CodeAssembler code;
  code.ConstantLong(0);
  ASSERT_EQ(Execute(code), 1);
  // The new column carries one use, which belongs to the test. The push adds a second and clearing
  // the stack gives that one back, so the test must still release its own.
  COL* column = DsNewColumn(3, 'F');
  ASSERT_EQ(PushCOLResult('F', column), 1);
  EXPECT_EQ(column->useCount, 2u);
  EXPECT_EQ(GetOBJECTArg(1), column);
  EXPECT_EQ(GetArgType(1), 'F');
  ClearArgStack();
  EXPECT_EQ(column->useCount, 1u);
  DsReleaseObject(&column);
}

// ---------------------------------------------------------------- the store

TEST_F(Arguments, StoreModes) {
  struct Case {
    char type;
    // Doubles hold each 32-bit integer exactly, so one table can serve long and float cells, kMin
    // included.
    double cell;
    int mode;
    double value;
    double stored;
    // What the store writes back into the caller's value. It differs from the stored value for the
    // post modes: 5 incremented leaves 6 in the cell and hands back 5.
    double handedBack;
    int message = 0;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // A float remainder works on whole parts: 7.9 and 2.2 become 7 and 2, giving 1, and 0.5 becomes
  // 0, which counts as dividing by zero. Long division by zero reports and stores the value for
  // none, while float division quietly gives infinity. kMin divided by -1 has no 32-bit result and
  // stays kMin. Adding 1 to the largest long wraps round, but 2 to the power 31 gives none.
  const Case cases[] = {
      {'l', 5, kStorePostIncrement, 0, 6, 5},
      {'l', 5, kStorePreIncrement, 0, 6, 6},
      {'l', 5, kStorePostDecrement, 0, 4, 5},
      {'f', 7.9, kStoreRemainder, 2.2, 1.0, 1.0},
      {'f', 7.9, kStoreRemainder, 0.5, 0.0, 0.0, 10265},
      {'l', 7, kStoreDivide, 0, -2147483647, -2147483647, 10265},
      {'l', 7, kStoreRemainder, 0, 0, 0, 10265},
      {'l', kMin, kStoreDivide, -1, kMin, kMin},
      {'l', kMin, kStoreRemainder, -1, 0, 0},
      {'l', -7, kStoreDivide, 2, -3, -3},
      {'f', 2.0, kStorePower, 65536, infinity, infinity},
      {'l', 2, kStorePower, 10, 1024, 1024},
      {'l', 2, kStorePower, 31, -2147483647, -2147483647},
      {'f', 1.0, kStoreDivide, 0, infinity, infinity},
      {'l', 2147483647, kStoreAdd, 1, kMin, kMin},
      {'f', 1.5, kStoreMultiply, 3, 4.5, 4.5},
  };
  CodeAssembler code;
  code.ConstantLong(0);
  ASSERT_EQ(Execute(code), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " mode " + std::to_string(c.mode) + " value " + std::to_string(c.value));
    MessageCapture messages;
    uint16_t v = code.Local("v", c.type, 1);
    VariableRecord* record = UnitVariable(code.Unit(), v);
    // The cell is filled by hand, past the store, so its unset mark must be cleared by hand too.
    record->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
    if (c.type == 'l') {
      record->longValue = static_cast<int32_t>(c.cell);
      int32_t value = static_cast<int32_t>(c.value);
      EXPECT_EQ(StoreArgVariable(code.Unit(), c.mode, v, 'l', &value), 1);
      EXPECT_EQ(UnitVariable(code.Unit(), v)->longValue, static_cast<int32_t>(c.stored));
      EXPECT_EQ(value, static_cast<int32_t>(c.handedBack));
    } else {
      record->floatValue = static_cast<float>(c.cell);
      float value = static_cast<float>(c.value);
      EXPECT_EQ(StoreArgVariable(code.Unit(), c.mode, v, 'f', &value), 1);
      EXPECT_FLOAT_EQ(UnitVariable(code.Unit(), v)->floatValue, static_cast<float>(c.stored));
      EXPECT_FLOAT_EQ(value, static_cast<float>(c.handedBack));
    }
    if (c.message) {
      ASSERT_EQ(messages.Count(), 1u);
      EXPECT_EQ(messages.Last().number, c.message);
    } else {
      EXPECT_EQ(messages.Count(), 0u);
    }
  }
}

TEST_F(Arguments, StoringAnotherTypeRetypesUnlessTheUnitIsStrict) {
  MessageCapture messages;
  CodeAssembler code;
  code.ConstantLong(0);
  ASSERT_EQ(Execute(code), 1);
  uint16_t v = code.Local("v", 'f', 1);
  float one = 1;
  ASSERT_EQ(StoreArgVariable(code.Unit(), kStoreSet, v, 'f', &one), 1);
  // A string is passed as the text itself, whereas longs and floats are passed by the address of
  // the value.
  ASSERT_EQ(StoreArgVariable(code.Unit(), kStoreSet, v, 's', const_cast<char*>("text")), 1);
  EXPECT_EQ(UnitVariable(code.Unit(), v)->type, 's');
  EXPECT_STREQ(UnitVariable(code.Unit(), v)->text, "text");
  code.Unit()->typeCheck = 1;
  // The variable is a string by now, so in a strict unit the float is refused and the old text
  // survives.
  EXPECT_EQ(StoreArgVariable(code.Unit(), kStoreSet, v, 'f', &one), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 225);
  EXPECT_STREQ(UnitVariable(code.Unit(), v)->text, "text");
}

// ---------------------------------------------------------------- assignments

// The untyped assignment takes the destination (2) and the source (1) and
// leaves exactly the stored value; pending arguments below them stay.
TEST_F(Arguments, UntypedAssignmentMakesAGlobalAtTheOutermostLevel) {
  MessageCapture messages;
  CodeAssembler code;
  uint16_t v = code.NamedOperand("v", 0);
  // The 77 is no operand of the assignment; it lies below to show that just the two operands are
  // consumed.
  code.ConstantLong(77).Push(v).ConstantFloat(2.5f).Call(code.Fixed("ASSIGNUU"));
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  ASSERT_EQ(GetArgCount(), 2u);
  EXPECT_EQ(GetLONGArg(2), 77);
  EXPECT_EQ(GetArgRecord(1)->type, 'f');
  EXPECT_EQ(GetFLOATArg(1), 2.5f);
  float value = 0;
  EXPECT_EQ(GetGlobalFLOAT("v", &value), 1);
  EXPECT_EQ(value, 2.5f);
  // The unit's own entry for the name now refers to the global.
  EXPECT_EQ(VariableKind(*UnitVariable(code.Unit(), v)), kVarGlobal);
}

TEST_F(Arguments, UntypedAssignmentMakesALocalInsideAScope) {
  MessageCapture messages;
  CodeAssembler code;
  uint16_t v = code.NamedOperand("v", 1);
  code.Op(Instruction::ENTERING_SCOPE).Word(1).Push(v).ConstantString("x").Call(code.Fixed("ASSIGNUU"));
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  // Inside a scope the name is bound to the unit's own variable, and no global appears.
  EXPECT_EQ(FindGlobalScalar("v"), -1);
  const VariableRecord& local = *UnitVariable(code.Unit(), v);
  EXPECT_EQ(VariableKind(local), kVarValue);
  EXPECT_EQ(local.type, 's');
  EXPECT_STREQ(local.text, "x");
  EXPECT_EQ(local.kindFlags & kVarFlagUninitialised, 0);
  EXPECT_STREQ(GetSTRINGArg(1), "x");
  EXPECT_NE(GetSTRINGArg(1), local.text);  // the result is a copy
}

TEST_F(Arguments, UntypedAssignmentFromAnUnboundOrUnsetSource) {
  {
    MessageCapture messages;
    CodeAssembler code;
    code.Push(code.NamedOperand("v", 0)).Push(code.NamedOperand("nosuch", 0)).Call(code.Fixed("ASSIGNUU"));
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 147);
    EXPECT_EQ(messages.Last().argument, "nosuch");
    // The failed run is unwound before another unit is executed in the next block.
    UnwindCallFrames(context_);
  }
  {
    MessageCapture messages;
    CodeAssembler code;
    // A declared but never stored variable gives a different message from a name that is bound to
    // nothing.
    code.Push(code.NamedOperand("v", 0)).Push(code.Local("t", 'f', 1)).Call(code.Fixed("ASSIGNUU"));
    EXPECT_EQ(Execute(code), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 539);
    EXPECT_EQ(messages.Last().argument, "t");
  }
}

// A string into a string: both the variable and the result hold copies of
// their own (the sanitizer checks that all are freed).
TEST_F(Arguments, StringAssignmentStoresAndPushesCopies) {
  MessageCapture messages;
  CodeAssembler code;
  uint16_t s = code.Local("s", 's', 1);
  uint16_t assign = code.Fixed("ASSIGNss");
  code.Push(s).ConstantString("first").Call(assign).Op(Instruction::CLEAR_STACK);
  code.Push(s).ConstantString("second").Call(assign);
  // Source and destination are the same text here, so the copy has to be made before the old text
  // is freed. This result and the one before it are the two arguments counted below.
  code.Push(s).Push(s).Call(assign);  // onto itself
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(messages.Count(), 0u);
  const VariableRecord& stored = *UnitVariable(code.Unit(), s);
  EXPECT_STREQ(stored.text, "second");
  ASSERT_EQ(GetArgCount(), 2u);
  EXPECT_STREQ(GetSTRINGArg(1), "second");
  EXPECT_STREQ(GetSTRINGArg(2), "second");
  EXPECT_NE(GetSTRINGArg(1), stored.text);
}

// ---------------------------------------------------------------- globals by name

TEST_F(Arguments, GlobalsByName) {
  EXPECT_EQ(SetGlobalLONG("X", 5), 1);
  int32_t value = 0;
  // Names are matched without regard to case.
  EXPECT_EQ(GetGlobalLONG("x", &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(SetGlobalSTRING("S", "hi"), 1);
  // Setting a global never changes its type: a string refuses a float and keeps its text.
  EXPECT_EQ(SetGlobalFLOAT("S", 1.0f), 0);
  std::string text;
  EXPECT_EQ(GetGlobalSTRING("S", &text), 1);
  EXPECT_EQ(text, "hi");
  EXPECT_EQ(SetGlobalSTRING("S", "again"), 1);
  EXPECT_EQ(GetGlobalSTRING("s", &text), 1);
  EXPECT_EQ(text, "again");
  std::string untouched = "kept";
  // On a wrong type or an unknown name the getter returns 0 and leaves the caller's variable
  // alone.
  EXPECT_EQ(GetGlobalSTRING("X", &untouched), 0);
  EXPECT_EQ(untouched, "kept");
  float number = 9;
  EXPECT_EQ(GetGlobalFLOAT("nosuch", &number), 0);
  EXPECT_EQ(number, 9.0f);
  EXPECT_EQ(SetGlobalLONG("", 1), 0);
  EXPECT_EQ(SetGlobalLONG(nullptr, 1), 0);
  EXPECT_EQ(SetGlobalFLOAT("F", 2.5f), 1);
  EXPECT_EQ(GetGlobalFLOAT("F", &number), 1);
  EXPECT_EQ(number, 2.5f);
  EXPECT_EQ(MaxBlockBYTES(), 64512u);
  EXPECT_EQ(ForwardUtlService(12345), 0);
}

// ---------------------------------------------------------------- listings

TEST(ScalarListings, NoUnitAndNoGlobals) {
  OutputCapture output;
  ShowLocalScalars(nullptr);
  EXPECT_EQ(output.Text(), "\n---------------No Local Scalar Data----------------\n");
  // Holds just while no globals exist, so tests sharing this process must not leave theirs behind.
  ASSERT_EQ(GlobalScalars(), nullptr);
  OutputCapture globals;
  ShowGlobalScalars();
  EXPECT_EQ(globals.Text(), "---------------No Global Scalar Data----------------\n");
}

TEST_F(Arguments, Listings) {
  ASSERT_EQ(SetGlobalLONG("X", 5), 1);
  ASSERT_EQ(SetGlobalFLOAT("Y", 2.5f), 1);
  ASSERT_EQ(SetGlobalSTRING("S", "hi"), 1);
  {
    OutputCapture output;
    ShowGlobalScalars();
    // Globals are listed in the order they were made, not by name.
    EXPECT_EQ(output.Text(),
              "\n---------------Global Scalar Data----------------\nName: X, Type: l, Value: 5\nName: Y, Type: f, "
              "Value: 2.500000\nName: S, Type: s, Value: hi\n");
  }
  CodeAssembler code;
  code.Local("t", 'f', 1);
  uint16_t m = code.Local("m", 'f', 2);
  VariableRecord* missing = UnitVariable(code.Unit(), m);
  // Clears the unset mark without storing a value, so the listing prints the float for none. Its
  // sign bit is set, hence "-nan".
  missing->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
  code.Global("X", 'l');  // globals are not locals
  OutputCapture output;
  ShowScalars(code.Unit(), false);
  // Cuts the output before the globals' heading. The heading's leading line break stays, which is
  // why the expected text ends in two.
  EXPECT_EQ(output.Text().substr(0, output.Text().find("---------------Global")),
            "\n---------------Local Scalar Data----------------\nName: t, Type: f, Scope: 1, Not Initialized\n"
            "Name: m, Type: f, Scope: 2, Value: -nan\n\n");
}

}  // namespace
