// The operators on float columns, reached through the opcode table, and the
// elementwise drivers under them: results row by row (missing and NaN
// patterns by their bits), messages, what stays on the argument stack, and
// locks and columns given back on every failure. Blocks hold eight floats,
// so that walks cross blocks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "builtins/column_arithmetic.h"
#include "builtins/column_compare.h"
#include "builtins/element_drivers.h"
#include "column_support.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// The loop state that drivers and kernels share. A kernel takes its block pointers and the number
// of values from here, and the kernels below move each pointer past the values they have handled,
// including those they do not read. A text cell is 32 bytes long, so a float pointer passes it in
// a step of 8.
ElementLoopState& S = g_elementLoop;

// Gives a float with exactly these bits. The missing values are NaN patterns and equal nothing
// under ==, not even themselves, so tests have to go by the bits.
float Bits(uint32_t bits) { return std::bit_cast<float>(bits); }
const float kM = Bits(0xFFFFFFFFu);      // missing
const float kAuto = Bits(0xFFFFFFFDu);
const float kData = Bits(0xFFFFFFFCu);
const float kNaN = Bits(0x7FC00000u);    // a quiet NaN that is no pattern of ours
const float kInf = std::numeric_limits<float>::infinity();

// A cell as the tables show it: "M" for missing, other NaNs by their bits.
std::string Text(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  // Nine significant digits tell any two floats apart, so comparing the texts compares the values.
  char text[32];
  // Has to come before the NaN test, since the missing pattern is itself a NaN.
  if (bits == 0xFFFFFFFFu) return "M";
  if (std::isnan(value))
    std::snprintf(text, sizeof text, "NaN %08X", bits);
  else
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// The left operand's column (or, for xF forms, the right's), the other
// column of an FF form, the scalar of the others.
struct BinaryCase {
  const char* opcode;
  std::vector<float> column;
  std::vector<float> other;
  // A double holds every long exactly, such as 16777217, which a float would round. A NaN stands
  // for a missing float scalar.
  double scalar;
  Strings rows;
  // One text per report: the number, a blank and the argument, so "10265 " is a report without an
  // argument.
  Strings reported;
};

class ColumnOperators : public SmallBlockScripts {
 protected:
  // A column of the values, bit for bit.
  static COL* NewFloats(const std::vector<float>& values) {
    // The caller holds one use of the new column and has to release it.
    COL* column = DsNewColumn(static_cast<int32_t>(values.size()), 'F');
    size_t row = 0;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      auto* cells = static_cast<float*>(DsLockBlock(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) std::memcpy(&cells[k], &values[row++], 4);
      DsUnlockBlock(column, b);
    }
    return column;
  }
  // Sheet S's float column of the name and values, and its variable.
  uint16_t Floats(CodeAssembler& code, const char* name, const std::vector<float>& values) {
    int number = DsAppendColumn(sheet_, 'F');
    EXPECT_EQ(DsSetColumnName(sheet_, number, name), 0);
    COL* column = NewFloats(values);
    EXPECT_EQ(DsStoreColumn(sheet_, number, column), 0);
    // The sheet keeps its own use, so this one is given up; otherwise the column would count as
    // shared and be copied on its first write.
    DsReleaseObject(&column);
    return code.ColumnVariable(name, 'F');
  }
  // A text column of n rows holding "1", "2", ...
  uint16_t Numbers(CodeAssembler& code, const char* name, int32_t n) {
    int number = DsAppendColumn(sheet_, 'S');
    EXPECT_EQ(DsSetColumnName(sheet_, number, name), 0);
    for (int32_t row = 1; row <= n; ++row)
      EXPECT_EQ(DsSetCellString(sheet_, number, row, std::to_string(row).c_str()), 0);
    return code.ColumnVariable(name, 'S');
  }
  COL* SheetColumn(const char* name) const { return DsGetColumn(sheet_, DsFindColumnByName(sheet_, name)); }
  // The cells of a column, in row order.
  static Strings Rows(const COL* column) {
    Strings rows;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const float*>(DsLockBlockForReading(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) rows.push_back(Text(cells[k]));
      // The helpers unlock what they read, because tests compare the number of locked blocks
      // before and after a call.
      DsUnlockBlock(column, b);
    }
    return rows;
  }
  static std::vector<uint32_t> RowBits(const COL* column) {
    std::vector<uint32_t> bits;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const uint32_t*>(DsLockBlockForReading(column, b));
      bits.insert(bits.end(), cells, cells + DsGetBlockLength(column, b));
      DsUnlockBlock(column, b);
    }
    return bits;
  }
  // The column on top of the stack.
  static COL* Top() { return GetCOLArg(1, nullptr, false, false); }
  // A scalar operand of the letter.
  static void Scalar(CodeAssembler& code, char type, double value) {
    if (type == 'l')
      code.ConstantLong(static_cast<int32_t>(value));
    else
      code.ConstantFloat(static_cast<float>(value));
  }
  // Runs the case's opcode on its operands (a missing float scalar given as
  // NaN) from a clean state; the result is on top.
  void RunBinary(const BinaryCase& c) {
    Fresh();
    CodeAssembler code;
    // One letter per operand, the left one first: F for a float column, f for a float, l for a
    // long. The opcode's own entry thus decides what is pushed.
    const char* types = GetOpcodeArgTypes(OpcodeNamed(c.opcode));
    for (int side = 0; side < 2; ++side) {
      const char type = types[side];
      // A form with one column finds it in c.column, whichever side it stands on; only the right
      // side of an FF form takes c.other.
      if (type == 'F')
        code.Push(Floats(code, side == 0 ? "a" : "b", side == 1 && types[0] == 'F' ? c.other : c.column));
      else if (type == 'f' && std::isnan(c.scalar))
        code.ConstantFloat(kM);
      else
        Scalar(code, type, c.scalar);
    }
    code.Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), 'F');
    EXPECT_EQ(Reported(), c.reported);
    EXPECT_EQ(Rows(Top()), c.rows);
  }
  // From a clean state: a fresh sheet S, no messages, no stop.
  void Fresh() {
    Clear();
    // An error stops the run, and the stop has to be lifted before the next case can be executed.
    UtlResetRunStop();
    DsRemoveDataSheet(sheet_, 0);
    int16_t sheet = 0;
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S", &sheet, -1), 0);
    // The new sheet may have another number, and the helpers go by sheet_.
    sheet_ = sheet;
  }
};

// ---------------------------------------------------------------- binary operators

TEST_F(ColumnOperators, BinaryOperatorsGiveTheirRowsThroughTheOpcodeTable) {
  // MODFF rounds first: 7.5 becomes 8, and 8 mod 2 is 0. The sign follows the left value: 7 mod -3
  // is 1, -7 mod 3 is -1. 3e9 is 7 * 428571428 + 4, too large for a 32-bit integer, and still
  // gives 4. In MODlF the divisor 0.4 rounds to 0 and gives missing. POWFl raises -2 to 65536,
  // which is inf; an exponent cut to 16 bits would be 0 and give 1. A missing base to the long
  // power 0 is 1. DIVFF reports three of its four rows: the divisors 0, missing and -0.
  const std::vector<BinaryCase> cases = {
      // Powers: pow, and the integer power over all 32 bits of a long.
      {"POWFF", {2, -8, 4, kM}, {3, 3, 0.5, 2}, 0, {"8", "-512", "2", "M"}, {}},
      {"POWFf", {-8, -2}, {}, 3.0, {"-512", "-8"}, {}},
      {"POWFf", {-2, 4}, {}, 0.5, {"M", "2"}, {}},
      {"POWFl", {-2, 0.5, 2, kM}, {}, 65536, {"inf", "0", "inf", "M"}, {}},
      {"POWFl", {kM, -8}, {}, 0, {"1", "1"}, {}},
      {"POWFl", {2}, {}, -2147483648.0, {"0"}, {}},
      {"POWfF", {3, kM}, {}, 2, {"8", "M"}, {}},
      {"POWlF", {-1, 10}, {}, 2, {"0.5", "1024"}, {}},
      // Products; a long is used through its float.
      {"MULTFF", {1.5, kM, kInf}, {2, 3, 0}, 0, {"3", "M", "M"}, {}},
      {"MULTFf", {2}, {}, 0.5, {"1"}, {}},
      {"MULTFl", {3}, {}, 2, {"6"}, {}},
      {"MULTfF", {4}, {}, 0.5, {"2"}, {}},
      {"MULTlF", {1}, {}, 16777217, {"16777216"}, {}},
      // Division by a float tests the divisor, once per row; by a long not.
      {"DIVFF", {1, 1, 6, -1}, {0, kM, 3, -0.0f}, 0, {"M", "M", "2", "M"}, {"10265 ", "10265 ", "10265 "}},
      {"DIVFf", {1, 2}, {}, -0.0, {"M", "M"}, {"10265 ", "10265 "}},
      {"DIVFf", {1, kM}, {}, 4, {"0.25", "M"}, {}},
      {"DIVFl", {1, -1, 0}, {}, 0, {"inf", "-inf", "M"}, {}},
      {"DIVfF", {4, 0, kNaN}, {}, 1, {"0.25", "M", "M"}, {"10265 ", "10265 "}},
      {"DIVlF", {0, -2}, {}, 1, {"inf", "-0.5"}, {}},
      // Remainders of the values rounded half away from zero, exact at any size.
      {"MODFF", {7.5, -7.5, 7, -7, 5, 3e9f, -3e9f, 2147483648.0f, -2147483648.0f, kM, 1, kInf},
       {2, 2, -3, 3, 0, 7, 3, 3, -1, 2, kM, 2}, 0,
       {"0", "0", "1", "-1", "M", "4", "0", "2", "0", "M", "M", "M"}, {}},
      {"MODFl", {3e9f, -3e9f, kInf, kM, 2.5}, {}, 7, {"4", "-4", "M", "M", "3"}, {}},
      {"MODFl", {7}, {}, 0, {"M"}, {}},
      {"MODlF", {2.5, 0.4f, 3e9f, -kInf, kM, -3}, {}, 7, {"1", "M", "7", "M", "M", "1"}, {}},
      // Sums and differences.
      {"PLUSFF", {1, kM, kInf, 1}, {2, 3, -kInf, kM}, 0, {"3", "M", "M", "M"}, {}},
      {"PLUSFf", {1}, {}, 0.5, {"1.5"}, {}},
      {"PLUSFl", {1}, {}, 2, {"3"}, {}},
      {"PLUSfF", {1}, {}, 0.25, {"1.25"}, {}},
      {"PLUSlF", {0.5}, {}, -1, {"-0.5"}, {}},
      {"MINUSFF", {5, kM}, {7, 1}, 0, {"-2", "M"}, {}},
      {"MINUSFf", {5}, {}, 0.5, {"4.5"}, {}},
      {"MINUSFl", {5}, {}, 7, {"-2"}, {}},
      {"MINUSfF", {7}, {}, 5, {"-2"}, {}},
      {"MINUSlF", {0.5}, {}, 2, {"1.5"}, {}},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    // A failed ASSERT inside leaves only RunBinary, so the remaining cases still run.
    RunBinary(c);
  }
}

TEST_F(ColumnOperators, EveryNaNAnOperatorMakesIsStoredAsTheMissingPattern) {
  // The rows stay empty here because every row is expected to be missing. inf + -inf, 0 / 0 and
  // the square root of -2 produce NaNs whose bits need not be those of the missing pattern, so
  // they have to be replaced when stored.
  const std::vector<BinaryCase> cases = {
      {"PLUSFl", {kM, kNaN}, {}, 1, {}, {}},
      {"DIVFl", {0}, {}, 0, {}, {}},
      {"PLUSFF", {kInf}, {-kInf}, 0, {}, {}},
      {"POWFf", {-2}, {}, 0.5, {}, {}},
      {"MULTFF", {kNaN}, {kNaN}, 0, {}, {}},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    Fresh();
    CodeAssembler code;
    code.Push(Floats(code, "a", c.column));
    // Without a second column the form takes a scalar, whose letter comes from the opcode's types.
    if (c.other.empty())
      Scalar(code, GetOpcodeArgTypes(OpcodeNamed(c.opcode))[1], c.scalar);
    else
      code.Push(Floats(code, "b", c.other));
    code.Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(RowBits(Top()), std::vector<uint32_t>(c.column.size(), 0xFFFFFFFFu));
  }
  // The Auto and Data patterns are ours and stay as they are.
  Fresh();
  CodeAssembler code;
  // Auto and Data are NaNs too, yet adding 1 keeps their bits, so a result cannot simply be set to
  // missing whenever it is a NaN.
  code.Push(Floats(code, "a", {kAuto, kData})).ConstantLong(1).Call(code.Fixed("PLUSFl"));
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(RowBits(Top()), (std::vector<uint32_t>{0xFFFFFFFDu, 0xFFFFFFFCu}));
}

TEST_F(ColumnOperators, ComparisonsOrderMissingBelowEveryNumberAndAnyNaNAsMissing) {
  // Row by row: missing equals missing, missing is below 5, 1 is above missing, 2 equals 2, a NaN
  // is below 1, and Data equals missing.
  const std::vector<float> left = {kM, kM, 1, 2, kNaN, kData};
  const std::vector<float> right = {kM, 5, kM, 2, 1, kM};
  // The side of the scalar matters for missing cells: missing >= 5 is 0 in GEQFl, while 5 >=
  // missing is 1 in GEQfF. The long 16777217 becomes the float 16777216, so EQFl finds it equal to
  // 16777216 and unequal to 16777218.
  const std::vector<BinaryCase> cases = {
      {"GEQFF", left, right, 0, {"1", "0", "1", "1", "0", "1"}, {}},
      {"LEQFF", left, right, 0, {"1", "1", "0", "1", "1", "1"}, {}},
      {"GTFF", left, right, 0, {"0", "0", "1", "0", "0", "0"}, {}},
      {"LTFF", left, right, 0, {"0", "1", "0", "0", "1", "0"}, {}},
      {"EQFF", left, right, 0, {"1", "0", "0", "1", "0", "1"}, {}},
      {"NEQFF", left, right, 0, {"0", "1", "1", "0", "1", "0"}, {}},
      // Column and scalar in both orders; a long compares through its float.
      {"GEQFf", {1, 5, kM}, {}, 5, {"0", "1", "0"}, {}},
      {"GEQFl", {1, 5, kM}, {}, 5, {"0", "1", "0"}, {}},
      {"GEQfF", {1, 5, kM}, {}, 5, {"1", "1", "1"}, {}},
      {"GEQlF", {6, kNaN}, {}, 5, {"0", "1"}, {}},
      {"LEQFf", {1, 5, kM}, {}, 5, {"1", "1", "1"}, {}},
      {"LEQFl", {6}, {}, 5, {"0"}, {}},
      {"LEQfF", {1, 5, kM}, {}, 5, {"0", "1", "0"}, {}},
      {"LEQlF", {kM}, {}, 5, {"0"}, {}},
      {"GTFf", {1, 6, kM}, {}, 5, {"0", "1", "0"}, {}},
      {"GTFl", {kM}, {}, 5, {"0"}, {}},
      {"GTfF", {1, 6, kM}, {}, 5, {"1", "0", "1"}, {}},
      {"GTlF", {kM}, {}, 5, {"1"}, {}},
      {"LTFf", {1, 5, kM}, {}, 5, {"1", "0", "1"}, {}},
      {"LTFl", {1}, {}, 5, {"1"}, {}},
      {"LTfF", {1, 6, kM}, {}, 5, {"0", "1", "0"}, {}},
      {"LTlF", {kM}, {}, 5, {"0"}, {}},
      {"EQFf", {kM, 1, kNaN}, {}, kM, {"1", "0", "1"}, {}},
      {"EQFl", {16777216, 16777218}, {}, 16777217, {"1", "0"}, {}},
      {"EQfF", {1, 2}, {}, 1, {"1", "0"}, {}},
      {"EQlF", {kM}, {}, 0, {"0"}, {}},
      {"NEQFf", {kM, 1}, {}, kM, {"0", "1"}, {}},
      {"NEQFl", {1, 2}, {}, 1, {"0", "1"}, {}},
      {"NEQfF", {kM}, {}, 0, {"1"}, {}},
      {"NEQlF", {3}, {}, 3, {"0"}, {}},
      // Truth: neither 0.0 nor a NaN.
      {"ANDFF", {2, 0, -0.0f, kM, 1, kNaN}, {0.5, 1, 1, 1, kM, 1}, 0, {"1", "0", "0", "0", "0", "0"}, {}},
      {"ORFF", {2, 0, -0.0f, kM, 0, kNaN}, {0, 1, 0, 1, kM, 0}, 0, {"1", "1", "0", "1", "0", "0"}, {}},
      {"ANDFf", {2, kM}, {}, 0.5, {"1", "0"}, {}},
      {"ANDFl", {2}, {}, 0, {"0"}, {}},
      {"ANDfF", {-1, 0}, {}, 1, {"1", "0"}, {}},
      {"ANDlF", {1}, {}, 0, {"0"}, {}},
      {"ORFf", {0, kM}, {}, kM, {"0", "0"}, {}},
      {"ORFl", {0, kM}, {}, 1, {"1", "1"}, {}},
      {"ORfF", {0}, {}, 0, {"0"}, {}},
      {"ORlF", {0, 3}, {}, 0, {"0", "1"}, {}},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    RunBinary(c);
  }
}

TEST_F(ColumnOperators, TheComparisonHelpersTreatEveryNaNAsTheMissingValue) {
  struct Case {
    float a, b;
    float ge, gt, eq;
  };
  // Missing against missing is "greater or equal" and "equal" but not "greater", and -0 equals 0.
  // The answers are the floats 1 and 0.
  const Case cases[] = {
      {kM, 5, 0, 0, 0}, {5, kM, 1, 1, 0}, {kM, kM, 1, 0, 1}, {kData, 2, 0, 0, 0},
      {kNaN, kM, 1, 0, 1}, {2, 2, 1, 0, 1}, {-0.0f, 0, 1, 0, 1}, {kInf, 3e38f, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.a) + " " + Text(c.b));
    EXPECT_EQ(CompareGE(c.a, c.b), c.ge);
    EXPECT_EQ(CompareGT(c.a, c.b), c.gt);
    EXPECT_EQ(CompareEQ(c.a, c.b), c.eq);
  }
}

// Foreign NaN patterns in a column compare as missing.
TEST_F(ColumnOperators, DataAndForeignNaNCellsCompareAsMissing) {
  struct Case {
    const char* opcode;
    float scalar;
    Strings rows;
  };
  // LTFl places Data and the foreign NaN below 5, and EQFf finds both equal to a missing scalar;
  // only the 2 in the last row behaves as a number.
  const Case cases[] = {
      {"GEQFl", 5, {"0", "0", "0"}},
      {"EQFf", kM, {"1", "1", "0"}},
      {"LTFl", 5, {"1", "1", "1"}},
      {"NEQFf", kM, {"0", "0", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    Fresh();
    CodeAssembler code;
    code.Push(Floats(code, "c", {kData, kNaN, 2}));
    // A long is made for the l forms alone: the f forms carry a missing scalar, and converting a
    // NaN to an integer is undefined.
    if (GetOpcodeArgTypes(OpcodeNamed(c.opcode))[1] == 'l')
      code.ConstantLong(static_cast<int32_t>(c.scalar));
    else
      code.ConstantFloat(c.scalar);
    code.Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(Rows(Top()), c.rows);
  }
}

// ---------------------------------------------------------------- unary operators

struct UnaryCase {
  const char* opcode;
  std::vector<float> column;
  Strings rows;
  Strings reported;
};

TEST_F(ColumnOperators, UnaryOperatorsMakeANewColumn) {
  // Eleven factorials give four reports: 35 and inf are too large (10259), -1 and -inf are
  // singular (10258), while missing and NaN become missing without a report. 33.9 is cut to 33,
  // and -0.5 to 0, whose factorial is 1.
  const std::vector<UnaryCase> cases = {
      // A value whose exponent bits are all set is copied as it is.
      {"NEGATEF", {1, 0, kInf, -kInf, kM, kNaN}, {"-1", "-0", "inf", "-inf", "M", "NaN 7FC00000"}, {}},
      {"NOTF", {0, 3, kM, -0.0f, kInf, 0.5}, {"1", "0", "M", "1", "inf", "0"}, {}},
      // Truncated toward zero; 35 and above overflow, -1 and below are singular.
      {"FACTORIALF", {34, 33.9f, 3.9f, -0.5, 0, 35, -1, kInf, -kInf, kM, kNaN},
       {"2.95232803e+38", "8.68331788e+36", "6", "1", "1", "M", "M", "M", "M", "M", "M"},
       {"10259 ", "10258 ", "10259 ", "10258 "}},
  };
  for (const UnaryCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    Fresh();
    CodeAssembler code;
    code.Push(Floats(code, "a", c.column)).Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(Reported(), c.reported);
    ASSERT_EQ(StackCount(), 1u);
    // The source stays in the sheet and the result is another column; an operator that wrote in
    // place would return the source itself.
    EXPECT_NE(Top(), SheetColumn("a"));
    EXPECT_EQ(Rows(Top()), c.rows);
    EXPECT_EQ(Rows(SheetColumn("a")).size(), c.column.size());
  }
}

TEST_F(ColumnOperators, UnaryPlusLeavesItsColumnAsTheResult) {
  CodeAssembler code;
  uint16_t a = Floats(code, "a", {1, kM});
  code.Push(a).Call(code.Fixed("UPLUSF"));
  ASSERT_EQ(Execute(code), 1);
  ASSERT_EQ(StackCount(), 1u);
  // The stack still refers to the variable's own record, so no temporary has taken its place.
  EXPECT_EQ(GetArgRecord(1), UnitVariable(code.Unit(), a));
}

TEST_F(ColumnOperators, ANegatedTextColumnIsRefusedAndLeavesTheStack) {
  CodeAssembler code;
  code.Push(Numbers(code, "t", 3)).Call(code.Fixed("NEGATEF"));
  int64_t locks = DsLockedBlockCount();
  EXPECT_EQ(Execute(code), -1);  // the error stops the run
  EXPECT_EQ(Reports(), (std::vector<Report>{{75, 0, -1, "invalid data types"}}));
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(GetArgType(1), 'S');
  EXPECT_EQ(DsLockedBlockCount(), locks);
}

// ---------------------------------------------------------------- in place

// The target column (argument 2), the operand column of an FF form or the
// scalar; the target's rows after the operator.
struct InPlaceCase {
  const char* opcode;
  std::vector<float> target;
  std::vector<float> operand;
  double scalar;
  Strings rows;
};

TEST_F(ColumnOperators, CompoundAssignmentsChangeTheTargetAndPushIt) {
  // Unlike DIVFF, the division forms report nothing: 1 / 0 is inf and 0 / 0 becomes missing.
  // MOD_ASNFl gives -1 for -7 and 3, and 2 for 7.5, which is rounded to 8 first. HAT_ASNFl raises
  // -2 to 65536, an even power, hence the positive inf.
  const std::vector<InPlaceCase> cases = {
      {"PLUS_ASNFF", {1, kM, 1}, {2, 3, kNaN}, 0, {"3", "M", "M"}},
      {"PLUS_ASNFf", {1}, {}, 0.5, {"1.5"}},
      {"PLUS_ASNFl", {1}, {}, 2, {"3"}},
      {"MINUS_ASNFF", {5}, {7}, 0, {"-2"}},
      {"MINUS_ASNFf", {5}, {}, 0.5, {"4.5"}},
      {"MINUS_ASNFl", {5, kM}, {}, 7, {"-2", "M"}},
      {"MULT_ASNFF", {1.5}, {2}, 0, {"3"}},
      {"MULT_ASNFf", {3}, {}, 0.5, {"1.5"}},
      {"MULT_ASNFl", {3}, {}, -2, {"-6"}},
      // No zero test: the floating-point quotient.
      {"DIV_ASNFF", {1, 0, 1}, {0, 0, kM}, 0, {"inf", "M", "M"}},
      {"DIV_ASNFf", {1}, {}, 0, {"inf"}},
      {"DIV_ASNFl", {-1, 3}, {}, 0, {"-inf", "inf"}},
      {"MOD_ASNFF", {7.5, 5, 3e9f, kM}, {2, 0.4f, 7, 2}, 0, {"0", "M", "4", "M"}},
      {"MOD_ASNFl", {-7, 7}, {}, 0, {"M", "M"}},
      {"MOD_ASNFl", {-7, 7.5}, {}, 3, {"-1", "2"}},
      {"HAT_ASNFF", {2, -2}, {10, 0.5}, 0, {"1024", "M"}},
      {"HAT_ASNFf", {4}, {}, 0.5, {"2"}},
      {"HAT_ASNFl", {2, kM, -2}, {}, 65536, {"inf", "M", "inf"}},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    Fresh();
    CodeAssembler code;
    code.Push(Floats(code, "t", c.target));
    char scalar = GetOpcodeArgTypes(OpcodeNamed(c.opcode))[1];
    if (scalar == 'F')
      code.Push(Floats(code, "b", c.operand));
    else
      Scalar(code, scalar, c.scalar);
    code.Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(Reported(), Strings{});
    EXPECT_EQ(Rows(SheetColumn("t")), c.rows);
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), 'F');
    // The stack holds the target column itself and not a copy, so the value of the assignment is
    // the changed column.
    EXPECT_EQ(Top(), SheetColumn("t"));
  }
}

TEST_F(ColumnOperators, IncrementsChangeTheColumnAndGiveTheNewOrTheOldValues) {
  struct Case {
    const char* opcode;
    Strings column, result;
  };
  // After POST_INCF the sheet has 2 where the result still has 1, so the old values have to live
  // in a column of their own.
  const Case cases[] = {
      {"PRE_INCF", {"2", "M", "-0.5", "11"}, {"2", "M", "-0.5", "11"}},
      {"PRE_DECF", {"0", "M", "-2.5", "9"}, {"0", "M", "-2.5", "9"}},
      {"POST_INCF", {"2", "M", "-0.5", "11"}, {"1", "M", "-1.5", "10"}},
      {"POST_DECF", {"0", "M", "-2.5", "9"}, {"1", "M", "-1.5", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    Fresh();
    CodeAssembler code;
    // Ten values fill one block of eight and part of a second; the value at index 9 shows that the
    // walk went on into that block.
    std::vector<float> values = {1, kM, -1.5, 2, 3, 4, 5, 6, 7, 10};
    code.Push(Floats(code, "x", values)).Call(code.Fixed(c.opcode));
    ASSERT_EQ(Execute(code), 1);
    Strings column = Rows(SheetColumn("x"));
    Strings result = Rows(Top());
    EXPECT_EQ((Strings{column[0], column[1], column[2], column[9]}), c.column);
    EXPECT_EQ((Strings{result[0], result[1], result[2], result[9]}), c.result);
  }
}

// y and x share one column; writing x copies it first.
TEST_F(ColumnOperators, WritingAColumnThatIsSharedLeavesTheOtherHolderItsValues) {
  for (const char* opcode : {"PLUS_ASNFF", "PLUS_ASNFl", "POST_INCF"}) {
    SCOPED_TRACE(opcode);
    Fresh();
    CodeAssembler code;
    uint16_t x = Floats(code, "x", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    int y = DsAppendColumn(sheet_, 'F');
    COL* shared = SheetColumn("x");
    // The new place takes another use of the same column; from here on x has to be copied before
    // it is written.
    ASSERT_EQ(DsStoreColumn(sheet_, y, shared), 0);
    code.Push(x);
    std::string name = opcode;
    // This is x += x, with both operands naming one column. The target gets its own copy, and the
    // last row is still 10 + 10 = 20.
    if (name == "PLUS_ASNFF") code.Push(code.ColumnVariable("x", 'F'));
    if (name == "PLUS_ASNFl") code.ConstantLong(1);
    code.Call(code.Fixed(opcode));
    ASSERT_EQ(Execute(code), 1);
    // y keeps the original object and x gets the copy, not the other way round.
    EXPECT_EQ(DsGetColumn(sheet_, y), shared);
    EXPECT_EQ(Rows(shared).back(), "10");
    EXPECT_NE(SheetColumn("x"), shared);
    EXPECT_EQ(Rows(SheetColumn("x")).back(), name == "PLUS_ASNFF" ? "20" : "11");
  }
}

// ---------------------------------------------------------------- scalar forms

TEST_F(ColumnOperators, ScalarPowerAssignmentsAndFactorialsRunInScripts) {
  // A long target stores a long: 2 to the power 0.5 is about 1.41 and leaves 1. 10 to the power 10
  // and 2 to the power 31 lie beyond the largest long, 2147483647, and give the missing long.
  // Printing x ^= n shows that the assignment yields the new value.
  const RunCase cases[] = {
      {"FLOAT x = 2; x ^= 0.5; Print x.;", "  1.414214\n"},
      {"FLOAT x = 2; LONG n = 10; Print x ^= n, \" \", x.;", "      1024       1024\n"},
      {"FLOAT x = 2; x ^= 65536; Print x.;", "       INF\n"},
      {"LONG n = 2; n ^= 0.5; Print n.;", "1\n"},
      {"LONG n = 10; n ^= 10.0; Print n.;", "-2147483647\n"},  // the missing long
      {"LONG n = -2; LONG p = 3; n ^= p; Print n.;", "-8\n"},
      {"LONG n = 2; n ^= 31; Print n.;", "-2147483647\n"},
      {"Print 0!, \" \", 34!.;", "         1 2.952328E+38\n"},
  };
  ExpectRuns(cases);
}

TEST_F(ColumnOperators, AScalarFactorialOutsideTheTableIsMissingWithItsWarning) {
  // 65537 is 65536 + 1: an argument cut to 16 bits would read as 1 and print 1 instead of missing.
  EXPECT_EQ(Run("LONG n = 65537; Print n!.; n = -1; Print n!.;"), 1);
  EXPECT_EQ(output_.Text(), "         M\n         M\n");
  EXPECT_EQ(Reported(), (Strings{"10259 ", "10258 "}));
}

// ---------------------------------------------------------------- drivers

// Writes the number each text cell of the source holds into the result.
void NumberOfTextRows() {
  // TextCells views the block as text cells. Each cell yields one float, so the result pointer
  // moves by one while the text pointers move by eight.
  auto cells = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.resultBlock++ = static_cast<float>(std::atoi(cells[k]));
  S.sourceBlock += 8 * S.valuesInBlock;
  S.secondBlock += 8 * S.valuesInBlock;
}

TEST_F(ColumnOperators, APairOfTextColumnsFillsAFloatResultAtEightTextBlocksABlock) {
  CodeAssembler code;
  code.Push(Numbers(code, "t", 20)).Push(Numbers(code, "u", 20));
  ASSERT_EQ(Execute(code), 1);
  // One cell fills a text block, so twenty rows are twenty blocks. Eight of them are needed for
  // one result block of eight floats, and the driver has to keep that block over eight source
  // blocks; twenty rows end in blocks of 8, 8 and 4.
  ASSERT_EQ(DsGetBlockCount(SheetColumn("t")), 20);
  int64_t locks = DsLockedBlockCount();
  ASSERT_EQ(ApplyKernelToCOLPair('F', NumberOfTextRows), 1);
  EXPECT_EQ(DsLockedBlockCount(), locks);
  ASSERT_EQ(StackCount(), 1u);
  COL* result = Top();
  ASSERT_EQ(DsGetBlockCount(result), 3);
  EXPECT_EQ((std::vector<int32_t>{DsGetBlockLength(result, 0), DsGetBlockLength(result, 1), DsGetBlockLength(result, 2)}),
            (std::vector<int32_t>{8, 8, 4}));
  Strings rows;
  for (int row = 1; row <= 20; ++row) rows.push_back(std::to_string(row));
  EXPECT_EQ(Rows(result), rows);
}

void CopySourceRows() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.resultBlock++ = *S.sourceBlock++;
  S.secondBlock += S.valuesInBlock;
}

void BreakInFirstBlock() {
  // With the values 1 to 20 the blocks start at 1, 9 and 17, so only the first one asks for a
  // break; its own rows are still copied.
  if (S.sourceBlock[0] == 1.0f) UtlRequestUserBreak();
  CopySourceRows();
}

// Three blocks of eight floats each: a break raised in block 0, or the lock
// of block 1 of the second column failing.
TEST_F(ColumnOperators, APairWalkThatIsInterruptedGivesEverythingBack) {
  std::vector<float> values;
  for (int k = 1; k <= 20; ++k) values.push_back(static_cast<float>(k));
  CodeAssembler code;
  code.Op(Instruction::LINE_NUMBER).Word(12);
  code.Push(Floats(code, "a", values)).Push(Floats(code, "b", values));
  ASSERT_EQ(Execute(code), 1);
  // The stack holds 16-bit numbers of variable records. They are noted here to show that the very
  // same arguments are still there after the failures.
  uint16_t first = *CoreTableAt<uint16_t>(context_->currentFrame->argStack, 0);
  uint16_t second = *CoreTableAt<uint16_t>(context_->currentFrame->argStack, 1);
  uint16_t variables = code.Unit()->variables->count;
  int64_t locks = DsLockedBlockCount();

  EXPECT_EQ(ApplyKernelToCOLPair('F', BreakInFirstBlock), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{20273, -1, -1, ""}}));

  Clear();
  UtlResetRunStop();
  // Four locks succeed and the fifth, block 1 of the second column, fails while other blocks are
  // locked; those have to be unlocked on the way out.
  DsFailAfter(DsFault::kLockBlock, 4);  // source 0, second 0, result 0, source 1
  EXPECT_EQ(ApplyKernelToCOLPair('F', CopySourceRows), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{75, 12, -1, "data corrupted"}}));

  EXPECT_EQ(DsLockedBlockCount(), locks);
  // A failed walk leaves both arguments, where a successful one replaces them by its result.
  ASSERT_EQ(StackCount(), 2u);
  EXPECT_EQ(*CoreTableAt<uint16_t>(context_->currentFrame->argStack, 0), first);
  EXPECT_EQ(*CoreTableAt<uint16_t>(context_->currentFrame->argStack, 1), second);
  EXPECT_EQ(code.Unit()->variables->count, variables);  // nothing pushed
}

// Each driver with argument 1 a column of ten rows, argument 2 one of
// eleven, argument 3 a text column, argument 4 a variable without a column.
TEST_F(ColumnOperators, DriversRefuseWhatTheyCannotWalkAndLeaveTheStack) {
  struct Case {
    const char* what;
    int16_t (*run)();
    std::vector<Report> reported;
  };
  // PopArgs brings the wanted column to the top: after 3 the variable without a column is argument
  // 1, after 2 the text column. A column that does not exist is reported with its sheet and name,
  // a negative length with the number that also reports a lack of memory.
  const Case cases[] = {
      {"pair of unequal lengths", [] { return ApplyKernelToCOLPair('F', CopySourceRows); }, {{157, 3, -1, ""}}},
      {"in place, unequal lengths", [] { return ApplyKernelToCOLPairInPlace('F', true, CopySourceRows); },
       {{157, 3, -1, ""}}},
      {"a column that is not there", [] {
         PopArgs(3);
         return ApplyKernelToCOL('F', CopySourceRows);
       },
       {{158, 3, -1, "S\\none"}}},
      {"a text column for a float routine", [] {
         PopArgs(2);
         return ApplyKernelToCOL('F', CopySourceRows);
       },
       {{75, 3, -1, "invalid data types"}}},
      {"a double function of a text column", [] {
         PopArgs(2);
         return ApplyDoubleFnToCOL('F', [](double x) { return x; });
       },
       {{75, 3, -1, "invalid data types"}}},
      {"a float column converted to floats", [] { return ConvertCOLByKernel('F', CopySourceRows); },
       {{75, 3, -1, "invalid data types"}}},
      {"a fill of a negative length", [] { return FillNewCOLByKernel(-1, 'F', CopySourceRows); },
       {{20046, 3, -1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    CodeAssembler code;
    code.Op(Instruction::LINE_NUMBER).Word(3);
    uint16_t none = code.ColumnVariable("none", 'F');
    uint16_t text = Numbers(code, "t", 10);
    uint16_t eleven = Floats(code, "eleven", std::vector<float>(11, 1.0f));
    uint16_t ten = Floats(code, "ten", std::vector<float>(10, 1.0f));
    // Pushed in reverse order, since the last one pushed is argument 1.
    code.Push(none).Push(text).Push(eleven).Push(ten);
    ASSERT_EQ(Execute(code), 1);
    uint32_t before = StackCount();
    uint16_t variables = code.Unit()->variables->count;
    EXPECT_EQ(c.run(), -1);
    EXPECT_EQ(Reports(), c.reported);
    // Not an equality, because some cases pop arguments themselves before they call the driver.
    EXPECT_LE(StackCount(), before);
    // A temporary for a result would have added a variable.
    EXPECT_EQ(code.Unit()->variables->count, variables);
  }
}

int g_calls = 0;
// Returns a NaN for 2, which shows what the driver stores when the function itself fails to give a
// number.
double Tenth(double x) {
  ++g_calls;
  return x / 10 + (x == 2 ? std::nan("") : 0.0);
}

TEST_F(ColumnOperators, ADoubleFunctionSkipsMissingValuesAndRoundsItsResults) {
  CodeAssembler code;
  code.Push(Floats(code, "a", {1, kM, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(Execute(code), 1);
  g_calls = 0;
  ASSERT_EQ(ApplyDoubleFnToCOL('F', Tenth), 1);
  EXPECT_EQ(g_calls, 9);
  Strings rows = Rows(Top());
  // rows[1] was missing and never reached the function, rows[2] is the function's NaN; both are
  // stored as missing. 1 / 10 and 9 / 10 are computed as doubles and then rounded to the nearest
  // float.
  EXPECT_EQ((Strings{rows[0], rows[1], rows[2], rows[9]}), (Strings{"0.100000001", "M", "M", "0.899999976"}));
}

// Text to float: the text blocks drive; float to text: the result's blocks do.
void TextToNumber() {
  auto cells = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.resultBlock++ = 2.0f * static_cast<float>(std::atoi(cells[k]));
  S.sourceBlock += 8 * S.valuesInBlock;
}
void NumberToText() {
  auto cells = TextCells(S.resultBlock);
  // Here the result is the text side, so its pointer moves by eight floats a cell while the source
  // moves by one.
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    std::snprintf(cells[k], 32, "#%d", static_cast<int>(*S.sourceBlock++));
  S.resultBlock += 8 * S.valuesInBlock;
}

TEST_F(ColumnOperators, ConversionsPairTextBlocksWithFloatBlocks) {
  CodeAssembler code;
  std::vector<float> values;
  for (int k = 1; k <= 20; ++k) values.push_back(static_cast<float>(k));
  code.Push(Numbers(code, "t", 20)).Push(Floats(code, "f", values));
  ASSERT_EQ(Execute(code), 1);
  int64_t locks = DsLockedBlockCount();
  // f is argument 1 and gives way to the texts; t lies untouched below it.
  ASSERT_EQ(ConvertCOLByKernel('S', NumberToText), 1);
  COL* texts = Top();
  ASSERT_EQ(texts->type, 'S');
  ASSERT_EQ(DsGetBlockCount(texts), 20);
  // One cell to a block, so block b holds row b + 1.
  for (int32_t b = 0; b < 20; ++b) {
    const auto* cell = static_cast<const char*>(DsLockBlockForReading(texts, b));
    EXPECT_EQ(std::string(cell), "#" + std::to_string(b + 1));
    DsUnlockBlock(texts, b);
  }
  PopArgs(1);  // the texts go: t is argument 1 again
  ASSERT_EQ(ConvertCOLByKernel('F', TextToNumber), 1);
  Strings doubled;
  for (int k = 1; k <= 20; ++k) doubled.push_back(std::to_string(2 * k));
  EXPECT_EQ(Rows(Top()), doubled);
  EXPECT_EQ(DsLockedBlockCount(), locks);
}

void CountUp() {
  // S.count lives on between calls, which lets the second block continue with 9.
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.resultBlock++ = static_cast<float>(++S.count);
}

TEST_F(ColumnOperators, AFillWalksItsNewColumnAloneAndPushesIt) {
  CodeAssembler code;
  ASSERT_EQ(Execute(code.Op(Instruction::CLEAR_STACK)), 1);
  S.count = 0;
  // A length of 0 is a valid fill and gives an empty column. It leaves the count alone, since the
  // next fill still starts at 1.
  ASSERT_EQ(FillNewCOLByKernel(0, 'F', CountUp), 1);
  EXPECT_EQ(Top()->length, 0);
  ASSERT_EQ(FillNewCOLByKernel(10, 'F', CountUp), 1);
  EXPECT_EQ(StackCount(), 2u);
  EXPECT_EQ(Rows(Top()), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

// A text source with a float column written in place (the bracket forms).
void MarkSecondRows() {
  auto cells = TextCells(S.sourceBlock);
  // The second column is the float side: it moves one float per text cell and is changed in place.
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.secondBlock++ += static_cast<float>(std::atoi(cells[k]));
  S.sourceBlock += 8 * S.valuesInBlock;
}

void SumSecondRows() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) S.sum += *S.secondBlock++;
  S.sourceBlock += 8 * S.valuesInBlock;
}

TEST_F(ColumnOperators, AnInPlacePairWalksAFloatSecondColumnAtEightTextBlocksABlock) {
  for (bool forWriting : {true, false}) {
    SCOPED_TRACE(forWriting);
    Fresh();
    CodeAssembler code;
    // t is pushed last and so is argument 1, the source of the walk; f is argument 2, the second
    // column.
    code.Push(Floats(code, "f", std::vector<float>(20, 100.0f))).Push(Numbers(code, "t", 20));
    ASSERT_EQ(Execute(code), 1);
    if (!forWriting) {
      // The kernel only adds to S.sum, so it has to start from 0: 20 rows of 100 give 2000.
      S.sum = 0;
      EXPECT_EQ(ApplyKernelToCOLPairInPlace('F', false, SumSecondRows), 1);
      EXPECT_EQ(S.sum, 2000.0);
      // A walk that only reads has no result: both arguments are popped and nothing is pushed.
      EXPECT_EQ(StackCount(), 0u);
      continue;
    }
    ASSERT_EQ(ApplyKernelToCOLPairInPlace('F', true, MarkSecondRows), 1);
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(Top(), SheetColumn("f"));
    Strings rows = Rows(SheetColumn("f"));
    // 100 plus the row number for rows 1, 9 and 20, which lie in the first, second and third block
    // of f.
    EXPECT_EQ((Strings{rows[0], rows[8], rows[19]}), (Strings{"101", "109", "120"}));
  }
}

// ---------------------------------------------------------------- column sums

TEST_F(ColumnOperators, DifferencesSumsAndProductsOfColumnsForOtherBuiltIns) {
  CodeAssembler code;
  ASSERT_EQ(Execute(code.Op(Instruction::CLEAR_STACK)), 1);
  COL* a = NewFloats({5, 7, 9});
  COL* b = NewFloats({1, 2, 3});
  COL* out = nullptr;
  // These functions return 0 for success, unlike the drivers, which return 1.
  EXPECT_EQ(SubtractCOLs(a, b, &out), 0);
  EXPECT_EQ(Rows(out), (Strings{"4", "5", "6"}));
  EXPECT_EQ(StackCount(), 0u);
  EXPECT_EQ(AddCOLs(a, b, &out), 0);
  EXPECT_EQ(Rows(out), (Strings{"6", "9", "12"}));
  COL* copy = DsCopyColumn(a);
  EXPECT_EQ(MultiplyCOLsInPlace(a, b), 0);
  EXPECT_EQ(Rows(a), (Strings{"5", "14", "27"}));
  // copy was taken from a before the product and keeps its values, so the write in place does not
  // reach it.
  EXPECT_EQ(Rows(copy), (Strings{"5", "7", "9"}));
  EXPECT_EQ(StackCount(), 0u);
  EXPECT_EQ(Reported(), Strings{});

  // With the unit's variable table full, the push cannot grow it (20046 is
  // the table's own report).
  CORE_TABLE* variables = code.Unit()->variables;
  while (variables->count < variables->capacity) NewFLOATTemp(0.0f);
  UtlFailNextAllocations(1);
  EXPECT_EQ(SubtractCOLs(a, b, &out), 550);
  UtlFailNextAllocations(0);
  // out still pointed to the last sum, so the failed call has to clear it.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(StackCount(), 0u);
  // Columns of different lengths: the operator's own message.
  COL* shorter = NewFloats({1});
  EXPECT_EQ(SubtractCOLs(a, shorter, &out), 550);
  EXPECT_EQ(MultiplyCOLsInPlace(a, shorter), 550);
  EXPECT_EQ(Reported(), (Strings{"20046 ", "157 ", "157 "}));
  EXPECT_EQ(StackCount(), 0u);
  for (COL* column : {a, b, copy, shorter}) DsReleaseObject(&column);
}

// ---------------------------------------------------------------- addseq

TEST_F(ColumnOperators, SequencesRepeatTheirValuesAcrossBlocks) {
  struct Case {
    std::vector<float> arguments;
    Strings rows;
  };
  // 2.9 is cut to a count of 2. The fourth argument repeats: 4 gives the sequence 1, 3, 5 four
  // times, -4 gives each value four times, and 0 acts as if there were no repeat. Twelve rows go
  // past the first block of eight, so the repetition has to carry on from one block to the next.
  const Case cases[] = {
      {{2.9f}, {"1", "2"}},
      {{3, 1, 2}, {"1", "3", "5"}},
      {{3, 1, 2, 0}, {"1", "3", "5"}},
      {{3, 1, 2, 4}, {"1", "3", "5", "1", "3", "5", "1", "3", "5", "1", "3", "5"}},
      {{3, 1, 2, -4}, {"1", "1", "1", "1", "3", "3", "3", "3", "5", "5", "5", "5"}},
      {{3, 0.1f, 0.1f}, {"0.100000001", "0.200000003", "0.300000012"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    Fresh();
    CodeAssembler code;
    for (float argument : c.arguments) code.ConstantFloat(argument);
    code.Call(code.Fixed(c.arguments.size() == 1 ? "ADDSEQf" : c.arguments.size() == 3 ? "ADDSEQfff" : "ADDSEQffff"));
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(Reported(), Strings{});
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(Rows(Top()), c.rows);
  }
}

TEST_F(ColumnOperators, ASequenceOfNoValuesOrOfTooManyIsRefusedWithItsArgumentsRemoved) {
  // 65536 * 32768 is 2147483648, one more than a 32-bit integer holds, and 2 * 2147483648 is twice
  // that, so the length has to be worked out in a wider type to be refused. A count of zero or
  // less, missing or 1e10 is refused on its own account.
  const std::vector<std::vector<float>> cases = {
      {0}, {-3}, {kM}, {1e10f}, {0, 1, 1}, {-1, 1, 1, 2}, {65536, 1, 1, 32768}, {2, 1, 1, -2147483648.0f},
  };
  for (const std::vector<float>& arguments : cases) {
    SCOPED_TRACE(Text(arguments[0]));
    Fresh();
    CodeAssembler code;
    code.ConstantFloat(7);  // below the arguments
    for (float argument : arguments) code.ConstantFloat(argument);
    code.Call(code.Fixed(arguments.size() == 1 ? "ADDSEQf" : arguments.size() == 3 ? "ADDSEQfff" : "ADDSEQffff"));
    EXPECT_EQ(Execute(code), -1);
    EXPECT_EQ(Reported(), Strings{"227 addseq"});
    ASSERT_EQ(StackCount(), 1u);
    // Only the operator's own arguments are removed, so the 7 below them is now on top.
    EXPECT_EQ(GetFLOATArg(1), 7.0f);
  }
}

}  // namespace
