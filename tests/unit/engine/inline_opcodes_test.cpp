// The scalar operators the executor computes itself, run from byte code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/arguments.h"
#include "engine/executor.h"
#include "support/message_capture.h"

namespace {

// Values travel as raw bits because a missing float is a NaN, which compares unequal even to
// itself; comparing bits also tells one NaN pattern, or one sign of zero, from another.
struct Operand {
  char type;
  uint32_t bits;  // a long's value or a float's bits
};
Operand Lng(int32_t value) { return {'l', static_cast<uint32_t>(value)}; }
Operand Flt(float value) { return {'f', std::bit_cast<uint32_t>(value)}; }
constexpr Operand kMissing{'f', 0xFFFFFFFFu};
// One above kMin, so kMin itself stays an ordinary long that arithmetic may produce.
constexpr Operand kMissingLong{'l', 0x80000001u};
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
const float kInfinity = std::numeric_limits<float>::infinity();

struct Case {
  const char* opcode;
  std::vector<Operand> operands;  // left first
  Operand result;
  int message = 0;  // the one message expected, or none
  int16_t floatDivision = 1;
};

// Bits are printed as an unsigned decimal, so Lng(-7) shows as l4294967289.
std::string Describe(const Case& c) {
  std::string text = c.opcode;
  for (const Operand& operand : c.operands) text += std::string(" ") + operand.type + std::to_string(operand.bits);
  return text + " division " + std::to_string(c.floatDivision);
}

class InlineOpcodes : public RunningContext {
 protected:
  // Pushes the operands, runs the opcode, and checks the one result it
  // leaves in their place.
  void Check(const Case& c) {
    SCOPED_TRACE(Describe(c));
    MessageCapture messages;
    CodeAssembler code;
    for (const Operand& operand : c.operands) {
      if (operand.type == 'l')
        code.ConstantLong(static_cast<int32_t>(operand.bits));
      else
        code.ConstantFloatBits(operand.bits);
    }
    code.Call(code.Fixed(c.opcode));
    // Set for each row before the run, so a row that asks for integer division does not affect the
    // next one.
    context_->floatDivision = c.floatDivision;
    // A row that expects a warning must still return 1 and leave a result: the warning does not
    // stop the run.
    EXPECT_EQ(Execute(code), 1);
    ASSERT_EQ(StackCount(), 1u);
    VariableRecord* top = GetArgRecord(1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->type, c.result.type);
    uint32_t bits = c.result.type == 'l' ? static_cast<uint32_t>(top->longValue) : std::bit_cast<uint32_t>(top->floatValue);
    EXPECT_EQ(bits, c.result.bits) << std::hex << bits;
    if (c.message) {
      ASSERT_EQ(messages.Count(), 1u);
      EXPECT_EQ(messages.Last().number, c.message);
      EXPECT_EQ(messages.Last().severity, UtlSeverity::Warning);
    } else {
      EXPECT_EQ(messages.Count(), 0u);
    }
    UnwindCallFrames(context_);
  }
};

// With floatDivision 1, DIVll gives a float; with 0 it gives a long cut toward zero, so -7 / 2 is
// -3 and -7 mod 3 is -1. Zero is not handled alike everywhere: DIVll and DIVff warn and give
// missing, MODll warns and gives 0, DIVfl gives infinity silently. A missing divisor in DIVff
// warns as zero does. kMin / -1 would be 2147483648, one past the largest long, and must come back
// as kMin without a trap.
TEST_F(InlineOpcodes, Division) {
  const Case cases[] = {
      {"DIVll", {Lng(7), Lng(2)}, Flt(3.5f)},
      {"DIVll", {Lng(7), Lng(2)}, Lng(3), 0, 0},
      {"DIVll", {Lng(-7), Lng(2)}, Lng(-3), 0, 0},
      {"DIVll", {Lng(-7), Lng(2)}, Flt(-3.5f)},
      {"MODll", {Lng(-7), Lng(3)}, Lng(-1)},
      {"MODll", {Lng(5), Lng(0)}, Lng(0), 10265},
      // By zero: the missing value of the type the flag gives.
      {"DIVll", {Lng(5), Lng(0)}, kMissing, 10265, 1},
      {"DIVll", {Lng(5), Lng(0)}, kMissingLong, 10265, 0},
      {"DIVff", {Flt(5), Flt(0)}, kMissing, 10265},
      {"DIVff", {Flt(5), kMissing}, kMissing, 10265},
      {"DIVfl", {Flt(5), Lng(0)}, Flt(kInfinity)},
      {"DIVlf", {Lng(0), Flt(0)}, kMissing},  // 0 / 0 is a NaN, kept as missing
      // The one quotient that does not fit.
      {"DIVll", {Lng(kMin), Lng(-1)}, Lng(kMin), 0, 0},
      {"MODll", {Lng(kMin), Lng(-1)}, Lng(0), 0, 0},
  };
  for (const Case& c : cases) Check(c);
}

// An exponent of 65536 has zero in its low 16 bits, so reading only those would give 1 instead of
// infinity. kMin as an exponent has no positive counterpart in 32 bits, yet 1 to that power must
// stay 1. A missing base to the power 0 is 1. In POWll, 2 to the 31st is one past the largest long
// and gives the missing long, where PLUSll and MULTll would wrap. None of these rows may raise a
// message.
TEST_F(InlineOpcodes, Powers) {
  const Case cases[] = {
      {"POWfl", {Flt(2), Lng(-2)}, Flt(0.25f)},
      {"POWfl", {Flt(2), Lng(65536)}, Flt(kInfinity)},  // all 32 bits of the exponent count
      {"POWfl", {Flt(2), Lng(-32768)}, Flt(0.0f)},
      {"POWfl", {Flt(1), Lng(kMin)}, Flt(1.0f)},
      {"POWfl", {kMissing, Lng(0)}, Flt(1.0f)},
      {"POWfl", {Flt(-2), Lng(3)}, Flt(-8.0f)},
      {"POWll", {Lng(2), Lng(10)}, Lng(1024)},
      {"POWll", {Lng(2), Lng(31)}, kMissingLong},  // beyond 32 bits
      {"POWff", {Flt(4), Flt(0.5f)}, Flt(2.0f)},
      {"POWff", {Flt(-1), Flt(0.5f)}, kMissing},
  };
  for (const Case& c : cases) Check(c);
}

// Halves round away from zero, so 2.5 gives 3 where rounding to even would give 2. CEILf has no
// tolerance: even 1e-20 goes up to 1. Missing, infinity and values outside the long range become
// the missing long silently, while -2147483648.0 just fits and stays kMin.
TEST_F(InlineOpcodes, Rounding) {
  const Case cases[] = {
      {"ROUNDf", {Flt(2.5f)}, Lng(3)},
      {"ROUNDf", {Flt(-2.5f)}, Lng(-3)},
      {"CEILf", {Flt(-1.5f)}, Lng(-1)},
      {"CEILf", {Flt(1.000001f)}, Lng(2)},
      {"CEILf", {Flt(1e-20f)}, Lng(1)},
      {"FLOORf", {Flt(-0.5f)}, Lng(-1)},
      {"TRUNCf", {Flt(-2.7f)}, Lng(-2)},
      {"CEILf", {Flt(3e9f)}, kMissingLong},
      {"TRUNCf", {kMissing}, kMissingLong},
      {"TRUNCf", {Flt(kInfinity)}, kMissingLong},
      {"TRUNCf", {Flt(-2147483648.0f)}, Lng(kMin)},
  };
  for (const Case& c : cases) Check(c);
}

// Plain float comparison would fail here, since a NaN is neither below, above nor equal to
// anything. In the logical operators missing counts as false, although a NaN converted to bool in
// C++ is true.
TEST_F(InlineOpcodes, MissingIsBelowEveryNumberAndEqualToItself) {
  const Case cases[] = {
      {"GEQff", {kMissing, Flt(3)}, Lng(0)},
      {"LEQff", {kMissing, Flt(3)}, Lng(1)},
      {"GTff", {kMissing, Flt(3)}, Lng(0)},
      {"LTff", {kMissing, Flt(3)}, Lng(1)},
      {"GEQff", {Flt(3), kMissing}, Lng(1)},
      {"LTff", {Flt(3), kMissing}, Lng(0)},
      {"GEQfl", {kMissing, Lng(3)}, Lng(0)},
      {"LEQfl", {kMissing, Lng(3)}, Lng(1)},
      {"GEQlf", {Lng(3), kMissing}, Lng(1)},
      {"LTlf", {Lng(3), kMissing}, Lng(0)},
      {"GEQff", {kMissing, kMissing}, Lng(1)},
      {"LEQff", {kMissing, kMissing}, Lng(1)},
      {"GTff", {kMissing, kMissing}, Lng(0)},
      {"LTff", {kMissing, kMissing}, Lng(0)},
      {"EQff", {kMissing, kMissing}, Lng(1)},
      {"NEQff", {kMissing, kMissing}, Lng(0)},
      {"EQfl", {kMissing, Lng(3)}, Lng(0)},
      {"NOTf", {kMissing}, Flt(1.0f)},
      {"ANDfl", {kMissing, Lng(1)}, Lng(0)},
      {"ORfl", {kMissing, Lng(0)}, Lng(0)},
      // Ordinary values compare plainly.
      {"GEQff", {Flt(3), Flt(3)}, Lng(1)},
      {"GTlf", {Lng(4), Flt(3.5f)}, Lng(1)},
      {"LTll", {Lng(-1), Lng(0)}, Lng(1)},
      {"EQlf", {Lng(3), Flt(3)}, Lng(1)},
  };
  for (const Case& c : cases) Check(c);
}

// Results keep their low 32 bits: 65536 * 65536 is 2 to the 32nd, which leaves 0. kMin has no
// positive counterpart, so NEGATEl and ABSl return it unchanged.
TEST_F(InlineOpcodes, LongArithmeticWraps) {
  const Case cases[] = {
      {"PLUSll", {Lng(std::numeric_limits<int32_t>::max()), Lng(1)}, Lng(kMin)},
      {"MINUSll", {Lng(kMin), Lng(1)}, Lng(std::numeric_limits<int32_t>::max())},
      {"MULTll", {Lng(65536), Lng(65536)}, Lng(0)},
      {"NEGATEl", {Lng(kMin)}, Lng(kMin)},
      {"ABSl", {Lng(kMin)}, Lng(kMin)},
      {"PLUSfl", {Flt(0.5f), Lng(2)}, Flt(2.5f)},
  };
  for (const Case& c : cases) Check(c);
}

// Every opcode marked as computed here runs without a handler.
TEST_F(InlineOpcodes, EveryInlineOpcodeRunsWithoutAHandler) {
  int checked = 0;
  for (int k = 0; k < kOpcodeCount; ++k) {
    if (GetOpcodeRun(k) != OpcodeRun::INLINE) continue;
    SCOPED_TRACE(OpcodeName(k));
    MessageCapture messages;
    CodeAssembler code;
    // The letter string gives one operand per character, left first. Both constants are non-zero,
    // so no division warns and the check for zero messages can hold for every opcode.
    for (const char* letter = GetOpcodeArgTypes(k); *letter; ++letter) {
      if (*letter == 'l')
        code.ConstantLong(2);
      else
        code.ConstantFloat(0.5f);
    }
    code.Call(code.FixedOpcode(k, OpcodeName(k)));
    EXPECT_EQ(Execute(code), 1);
    EXPECT_EQ(StackCount(), 1u);
    EXPECT_EQ(messages.Count(), 0u);
    UnwindCallFrames(context_);
    ++checked;
  }
  // Pins the size of the inline set, so marking or unmarking an opcode fails here until the number
  // is changed too; it also shows that the loop did not skip everything.
  EXPECT_EQ(checked, 107);
}

// Operands missing from the stack read as the getters give them (the
// missing values), and popping them empties the stack.
TEST_F(InlineOpcodes, MissingOperandsReadAsNone) {
  struct Case {
    const char* opcode;
    int pushed;
    char type;
    uint32_t bits;
  };
  // Negating by flipping the sign bit would turn 0xFFFFFFFF into 0x7FFFFFFF; the expected bits
  // show that a missing float stays exactly the missing value. LTll sees two equal missing longs
  // and gives 0.
  const Case cases[] = {
      {"PLUSll", 0, 'l', 0x00000002u},   // the missing long twice, wrapping
      {"PLUSll", 1, 'l', 0x80000006u},   // 5 and the missing long
      {"NEGATEf", 0, 'f', 0xFFFFFFFFu},  // the missing float
      {"LTll", 0, 'l', 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    MessageCapture messages;
    CodeAssembler code;
    for (int k = 0; k < c.pushed; ++k) code.ConstantLong(5);
    code.Call(code.Fixed(c.opcode));
    EXPECT_EQ(Execute(code), 1);
    // With nothing pushed, the count must still end at one: popping absent operands may not take
    // it below zero.
    ASSERT_EQ(StackCount(), 1u);
    VariableRecord* top = GetArgRecord(1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->type, c.type);
    uint32_t bits = c.type == 'l' ? static_cast<uint32_t>(top->longValue) : std::bit_cast<uint32_t>(top->floatValue);
    EXPECT_EQ(bits, c.bits) << std::hex << bits;
    EXPECT_EQ(messages.Count(), 0u);
    UnwindCallFrames(context_);
  }
}

// The assignments store into the variable of argument 2 (1 for the
// increments) and leave the value they stored.
TEST_F(InlineOpcodes, AssignmentsStoreIntoTheirVariable) {
  struct Store {
    const char* opcode;
    char type;
    double initial;
    double right;  // unused by the one-operand forms
    double stored;
    double left;  // the value left on the stack
  };
  // Mixed forms compute in float and cut only when storing: 3 * 2.5 is 7.5 and stores 7, whereas
  // cutting 2.5 first would store 6. The POST forms differ from the rest by leaving the old value:
  // POST_INCl on 5 stores 6 and leaves 5.
  const Store cases[] = {
      {"ASSIGNlf", 'l', 0, 2.7, 2, 2},
      {"PLUS_ASNff", 'f', 1.5, 2, 3.5, 3.5},
      {"MOD_ASNll", 'l', 7, 3, 1, 1},
      {"DIV_ASNlf", 'l', 7, 2.0, 3, 3},
      {"MULT_ASNlf", 'l', 3, 2.5, 7, 7},
      {"POST_INCl", 'l', 5, 0, 6, 5},
      {"PRE_INCl", 'l', 5, 0, 6, 6},
      {"POST_DECf", 'f', 1.5, 0, 0.5, 1.5},
  };
  for (const Store& c : cases) {
    SCOPED_TRACE(c.opcode);
    MessageCapture messages;
    CodeAssembler code;
    uint16_t v = code.Local("v", c.type, 1);
    // The second letter is the type of the right operand. For a one-operand form it is the
    // terminating null, so neither constant below is pushed.
    const char* letters = GetOpcodeArgTypes(OpcodeNamed(c.opcode));
    code.Op(Instruction::ENTERING_SCOPE).Word(1);
    code.Push(v).Op(c.type == 'l' ? Instruction::CONSTANT_LONG : Instruction::CONSTANT_FLOAT);
    if (c.type == 'l') code.Long(static_cast<int32_t>(c.initial)); else code.Float(static_cast<float>(c.initial));
    // The setup assignment leaves its own value behind; clearing it makes the final count of one
    // belong to the tested opcode alone. The variable is then pushed again as that opcode's
    // target.
    code.Call(code.Fixed(c.type == 'l' ? "ASSIGNll" : "ASSIGNff")).Op(Instruction::CLEAR_STACK).Push(v);
    if (letters[1] == 'l') code.ConstantLong(static_cast<int32_t>(c.right));
    if (letters[1] == 'f') code.ConstantFloat(static_cast<float>(c.right));
    code.Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    ASSERT_EQ(StackCount(), 1u);
    VariableRecord* variable = UnitVariable(code.Unit(), v);
    if (c.type == 'l') {
      EXPECT_EQ(variable->longValue, static_cast<int32_t>(c.stored));
      EXPECT_EQ(GetLONGArg(1), static_cast<int32_t>(c.left));
    } else {
      EXPECT_FLOAT_EQ(variable->floatValue, static_cast<float>(c.stored));
      EXPECT_FLOAT_EQ(GetFLOATArg(1), static_cast<float>(c.left));
    }
    EXPECT_EQ(messages.Count(), 0u);
    UnwindCallFrames(context_);
  }
}

}  // namespace
