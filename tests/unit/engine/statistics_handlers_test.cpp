/*
 * Checks the sorting, median and counting handlers through small assembled programs, then the
 * drivers that apply a function over whole columns, and StoreCOLInArg, by direct calls. A test
 * makes columns in sheet S, pushes their variables and executes the code; a handler that succeeds
 * replaces its arguments with a result in slot 1, the top of the stack. Before a driver is called
 * directly, the code does no more than push its arguments. Several tests also check use counts,
 * since one column can be held by sheets, variables and the stack at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "column_support.h"
#include "engine/arguments.h"
#include "engine/opcodes.h"
#include "numerics/column_drivers.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

constexpr float M = -1.0f;  // stands for a missing cell in the fixtures

// The loop state a driver shares with the block function it calls: the function finds its block
// pointers and the count here, not in parameters.
ElementLoopState& S = g_elementLoop;

// Float columns of sheet S made in the test.
class StatisticsHandlers : public SmallBlockScripts {
 protected:
  // A float column of sheet S with the values (M: missing) and its variable.
  uint16_t Column(CodeAssembler& code, const char* name, const std::vector<float>& values) {
    // The column is made in the sheet before the code runs. What is returned is the variable's
    // number for Push, not the column's number.
    int column = DsAppendColumn(sheet_, 'F');
    EXPECT_EQ(DsSetColumnName(sheet_, column, name), 0);
    for (size_t row = 0; row < values.size(); ++row) {
      float value = values[row] == M ? UtlMissingValue() : values[row];
      EXPECT_EQ(DsSetCellFloat(sheet_, column, static_cast<int32_t>(row + 1), value), 0);
    }
    return code.ColumnVariable(name, 'F');
  }
  uint16_t Empty(CodeAssembler& code, const char* name) {
    int column = DsAppendColumn(sheet_, 'F');
    EXPECT_EQ(DsSetColumnName(sheet_, column, name), 0);
    return code.ColumnVariable(name, 'F');
  }
  // Borrowed from the sheet: no use is added, so the caller must not release it.
  COL* SheetColumn(const char* name) const { return DsGetColumn(sheet_, DsFindColumnByName(sheet_, name)); }
};

// Falls from n to 1, so the sort has to move values across blocks. Descending(20, 4) loses 20, 16,
// 12, 8 and 4 and keeps 15 values.
std::vector<float> Descending(int n, int missingEvery) {
  std::vector<float> values;
  for (int k = n; k >= 1; --k) values.push_back(k % missingEvery == 0 ? M : static_cast<float>(k));
  return values;
}

struct SortCase {
  const char* opcode;
  int outputs;  // 0: the inputs are sorted in place
  // An empty y marks the sorts of a single column.
  std::vector<float> x, y;
  int32_t dropped;
  Strings sortedX, sortedY;
};

TEST_F(StatisticsHandlers, SortsFromTheirSlotsStoreTheValidValuesAndCountTheDropped) {
  // A pair is dropped when either side is missing. In the last case 4 rows lack x and 6 lack y,
  // with 15 among both: 4 + 6 - 1 = 9 are dropped and 11 kept.
  const std::vector<SortCase> cases = {
      {"SORTFVECF", 0, {3, M, 1, M, 2, M}, {}, 3, {"1", "2", "3"}, {}},
      {"SORTFVECFF", 1, {3, M, 1, M, 2, M}, {}, 3, {"1", "2", "3"}, {}},
      {"SORTFVECF", 0, Descending(20, 4), {}, 5,
       {"1", "2", "3", "5", "6", "7", "9", "10", "11", "13", "14", "15", "17", "18", "19"}, {}},
      {"SORTFVECF", 0, {M, M}, {}, 2, {}, {}},
      {"SORTFVECF", 0, {7}, {}, 0, {"7"}, {}},
      {"SORT2FVECFF", 0, {2, 1, M, 3}, {20, 10, 30, M}, 2, {"1", "2"}, {"10", "20"}},
      {"SORT2FVECFFFF", 2, {2, 1, M, 3}, {20, 10, 30, M}, 2, {"1", "2"}, {"10", "20"}},
      {"SORT2FVECFF", 0, Descending(20, 5), Descending(20, 3), 9,
       {"1", "2", "4", "7", "8", "11", "13", "14", "16", "17", "19"},
       {"1", "2", "4", "7", "8", "11", "13", "14", "16", "17", "19"}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.opcode);
    Clear();
    CodeAssembler code;
    bool pair = !c.y.empty();
    code.Push(Column(code, "x", c.x));
    if (pair) code.Push(Column(code, "y", c.y));
    // The outputs are pushed after the inputs and start as empty columns.
    if (c.outputs >= 1) code.Push(Empty(code, pair ? "ox" : "o"));
    if (c.outputs == 2) code.Push(Empty(code, "oy"));
    code.Call(code.Fixed(c.opcode));
    Strings before = Cells("S", "x");
    ASSERT_EQ(Execute(code), 1);
    EXPECT_EQ(Reported(), Strings{});
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), 'l');
    EXPECT_EQ(GetLONGArg(1), c.dropped);
    const char* xOut = c.outputs == 0 ? "x" : pair ? "ox" : "o";
    EXPECT_EQ(Cells("S", xOut), c.sortedX);
    if (pair) {
      EXPECT_EQ(Cells("S", c.outputs == 0 ? "y" : "oy"), c.sortedY);
    }
    if (c.outputs > 0) {
      EXPECT_EQ(Cells("S", "x"), before);  // the inputs stay as they were
    }
    // The sheet is made anew so that the next case can use the same column names. sheet_ must
    // follow it, as Column and Empty write through it.
    DsRemoveDataSheet(sheet_, 0);
    int16_t sheet = 0;
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S", &sheet, -1), 0);
    sheet_ = sheet;
  }
}

TEST_F(StatisticsHandlers, SortingAColumnThatIsSharedLeavesTheOtherHolderItsValues) {
  CodeAssembler code;
  uint16_t x = Column(code, "x", {2, M, 1});
  int other = DsAppendColumn(sheet_, 'F');
  COL* old = SheetColumn("x");
  // Both sheet columns now hold the same COL. The sort must give x a column of its own instead of
  // writing into the shared one, and give up its use, which leaves old to the other holder with a
  // count of 1.
  ASSERT_EQ(DsStoreColumn(sheet_, other, old), 0);
  code.Push(x).Call(code.Fixed("SORTFVECF"));
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(Cells("S", "x"), (Strings{"1", "2"}));
  EXPECT_EQ(DsGetColumn(sheet_, other), old);
  EXPECT_EQ(old->useCount, 1);
  EXPECT_EQ(SheetColumn("x")->useCount, 1);
}

TEST_F(StatisticsHandlers, MedianAndValidFromTheirSlots) {
  struct Case {
    const char* name;
    std::vector<float> values;
    float median;
    int32_t valid;
  };
  // An even count gives the mean of the middle two, (2 + 3) / 2 = 2.5. In the last case 1, 2, 3,
  // 4, 5, 8, 9 remain of ten rows and the fourth is the median.
  const Case cases[] = {
      {"even", {1, 2, 3, 4}, 2.5f, 4},
      {"odd", {3, 1, 2}, 2.0f, 3},
      {"one valid value", {M, 7, M}, 7.0f, 1},
      {"ten rows, three missing", {5, M, 1, 9, M, 3, 8, M, 2, 4}, 4.0f, 7},
  };
  for (const Case& c : cases) {
    Clear();
    CodeAssembler code;
    uint16_t v = Column(code, c.name, c.values);
    // VALIDF runs second, so its count lies on top in slot 1 and the median below it in slot 2.
    code.Push(v).Call(code.Fixed("MEDIANF")).Push(v).Call(code.Fixed("VALIDF"));
    ASSERT_EQ(Execute(code), 1) << c.name;
    ASSERT_EQ(StackCount(), 2u) << c.name;
    EXPECT_EQ(GetArgType(2), 'f') << c.name;
    EXPECT_EQ(GetFLOATArg(2), c.median) << c.name;
    EXPECT_EQ(GetArgType(1), 'l') << c.name;
    EXPECT_EQ(GetLONGArg(1), c.valid) << c.name;
    EXPECT_EQ(Reported(), Strings{}) << c.name;
  }
}

TEST_F(StatisticsHandlers, AnEmptyColumnIsReportedAndNothingIsPushed) {
  for (const char* opcode : {"MEDIANF", "VALIDF", "SORTFVECF"}) {
    Clear();
    CodeAssembler code;
    code.Push(Empty(code, "e")).Call(code.Fixed(opcode));
    EXPECT_EQ(Execute(code), -1) << opcode;
    EXPECT_EQ(StackCount(), 1u) << opcode;  // the argument stays, nothing pushed
    EXPECT_EQ(Reported(), Strings{"158 S\\e"}) << opcode;
    ResetRunStop();
    // Frees the name e for the next opcode's column.
    DsDeleteColumn(sheet_, DsFindColumnByName(sheet_, "e"));
  }
}

// ---------------------------------------------------------------- column drivers

float Root(float v) { return std::sqrt(v); }

// result = source + second * third, the missing value where any is missing.
void MultiplyAddBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    // All three are read before the test for missing, so the pointers move on together even in a
    // row without a result.
    float a = *S.sourceBlock++, b = *S.secondBlock++, c = *S.thirdBlock++;
    bool missing = UtlIsMissing(a) || UtlIsMissing(b) || UtlIsMissing(c);
    *S.resultBlock++ = missing ? UtlMissingValue() : a + b * c;
  }
}

// Counting(10, 100) gives 100 to 109.
std::vector<float> Counting(int n, float first = 1) {
  std::vector<float> values;
  for (int k = 0; k < n; ++k) values.push_back(first + static_cast<float>(k));
  return values;
}

TEST_F(StatisticsHandlers, DistributionDriverKeepsMissingRowsMissing) {
  CodeAssembler code;
  std::vector<float> values = Counting(12);
  values[2] = 4;
  values[4] = M;
  values[9] = -1.0f;  // a NaN result is stored as missing
  code.Push(Column(code, "x", values));
  ASSERT_EQ(Execute(code), 1);
  // The code has only pushed the column; the driver works on the stack that run left behind.
  ASSERT_EQ(ApplyDistFnToCOLArg('F', Root), 1);
  ASSERT_EQ(StackCount(), 1u);
  COL* result = GetOBJECTArg(1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->useCount, 1);  // the temporary's use only
  EXPECT_EQ(S.arg1Length, 12);
  Strings expected;
  for (size_t k = 0; k < values.size(); ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(std::sqrt(values[k])));
    expected.push_back(k == 4 || k == 9 ? "M" : text);
  }
  int column = DsAppendColumn(sheet_, 'F');
  DsSetColumnName(sheet_, column, "r");
  // The result is a temporary outside the sheet, so it is stored in column r for Cells to read.
  ASSERT_EQ(DsStoreColumn(sheet_, column, result), 0);
  EXPECT_EQ(Cells("S", "r"), expected);
  EXPECT_EQ(Cells("S", "x")[4], "M");
  EXPECT_EQ(Reported(), Strings{});
}

TEST_F(StatisticsHandlers, ThreeColumnDriverWalksTheFourBlocksTogether) {
  CodeAssembler code;
  // Pushed from last to first, so that a ends on top and is the source. For row 2 the result is 2
  // + 2 * 101 = 204.
  code.Push(Column(code, "c", Counting(10, 100))).Push(Column(code, "b", Counting(10)));
  std::vector<float> a = Counting(10);
  a[8] = M;
  code.Push(Column(code, "a", a));
  ASSERT_EQ(Execute(code), 1);
  ASSERT_EQ(ApplyFnToThreeCOLArgs('F', MultiplyAddBlock), 1);
  ASSERT_EQ(StackCount(), 1u);
  int column = DsAppendColumn(sheet_, 'F');
  DsSetColumnName(sheet_, column, "r");
  ASSERT_EQ(DsStoreColumn(sheet_, column, GetOBJECTArg(1)), 0);
  Strings expected;
  for (int k = 1; k <= 10; ++k) expected.push_back(k == 9 ? "M" : std::to_string(k + k * (99 + k)));
  EXPECT_EQ(Cells("S", "r"), expected);
  EXPECT_EQ(Reported(), Strings{});
}

TEST_F(StatisticsHandlers, ThreeColumnDriverNeedsOneLength) {
  CodeAssembler code;
  // Lengths 9 and 10 both take two blocks of eight, so comparing the numbers of blocks would not
  // tell them apart.
  code.Push(Column(code, "c", Counting(9))).Push(Column(code, "b", Counting(10))).Push(Column(code, "a", Counting(10)));
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(ApplyFnToThreeCOLArgs('F', MultiplyAddBlock), -1);
  EXPECT_EQ(Reported(), Strings{"157 "});
  EXPECT_EQ(StackCount(), 3u);  // nothing removed, nothing pushed
}

TEST_F(StatisticsHandlers, DriversDropTheirResultWhenABlockCannotBeLocked) {
  CodeAssembler code;
  code.Push(Column(code, "c", Counting(10))).Push(Column(code, "b", Counting(10))).Push(Column(code, "a", Counting(10)));
  ASSERT_EQ(Execute(code), 1);
  // Two locks succeed, the first blocks of source and result, and the third fails.
  DsFailAfter(DsFault::kLockBlock, 2);  // the source's second block
  EXPECT_EQ(ApplyDistFnToCOLArg('F', Root), -1);
  // Four locks serve the first round and three the inputs' second blocks, so the eighth is the one
  // that fails.
  DsFailAfter(DsFault::kLockBlock, 7);  // the result's second block
  EXPECT_EQ(ApplyFnToThreeCOLArgs('F', MultiplyAddBlock), -1);
  EXPECT_EQ(Reported(), (Strings{"75 data corrupted", "75 data corrupted"}));
  EXPECT_EQ(StackCount(), 3u);
}

// Text blocks hold fewer cells than float blocks: a text column walked as
// floats would run past the end of the result's last block.
TEST_F(StatisticsHandlers, DriversTakeOnlyFloatColumns) {
  // The block size can change only while no column exists, so the context is taken down first and
  // set up again afterwards.
  ColumnScripts::TearDown();
  ASSERT_EQ(DsSetBlockBytes(64), 0);  // 16 floats or 2 text cells a block
  ColumnScripts::SetUp();
  CodeAssembler code;
  int text = DsAppendColumn(sheet_, 'S');
  DsSetColumnName(sheet_, text, "t");
  for (int32_t row = 1; row <= 17; ++row) ASSERT_EQ(DsSetCellString(sheet_, text, row, "a"), 0);
  uint16_t t = code.ColumnVariable("t", 'S');
  uint16_t x = Column(code, "x", Counting(17));
  // All three arguments have 17 rows, so the refusal must come from the type and not the length.
  // The text is on top, where both drivers find their source: 9 blocks of text against 2 of
  // floats.
  code.Push(x).Push(x).Push(t);
  ASSERT_EQ(Execute(code), 1);
  EXPECT_EQ(ApplyDistFnToCOLArg('F', Root), -1);
  EXPECT_EQ(ApplyFnToThreeCOLArgs('F', MultiplyAddBlock), -1);
  EXPECT_EQ(Reported(), (Strings{"195 ", "195 "}));
  EXPECT_EQ(StackCount(), 3u);
}

// ---------------------------------------------------------------- StoreCOLInArg

TEST_F(StatisticsHandlers, StoreTakesItsOwnUseAndDropsTheOldColumnsUse) {
  CodeAssembler code;
  uint16_t x = Column(code, "x", {1, 2});
  COL* held = DsNewColumn(2, 'F');
  VariableRecord object{};
  object.kindFlags = kVarObject;
  object.type = 'F';
  object.column = held;  // the record holds the use DsNewColumn gave
  uint16_t record = code.Variable(object);
  // S has no column zz, so a store through this variable must fail.
  uint16_t nowhere = code.ColumnVariable("zz", 'F');
  code.Op(Instruction::CLEAR_STACK);
  ASSERT_EQ(Execute(code), 1);

  COL* old = SheetColumn("x");
  ++old->useCount;  // kept by the test to look at
  COL* column = DsNewColumn(3, 'F');
  int16_t code16 = 0;
  // Storing through a column variable replaces the column in the sheet. The sheet gives up its use
  // of old, leaving the test's, and takes one on the new column beside the test's own, which makes
  // 2.
  EXPECT_EQ(StoreCOLInArg(column, x, &code16), 0);
  EXPECT_EQ(code16, 0);
  EXPECT_EQ(SheetColumn("x"), column);
  EXPECT_EQ(old->useCount, 1);
  EXPECT_EQ(column->useCount, 2);
  DsReleaseObject(&old);

  // An object record's use moves to the new column.
  EXPECT_EQ(StoreCOLInArg(column, record, &code16), 0);
  EXPECT_EQ(UnitVariable(code.Unit(), record)->column, column);
  // The uses are now the test's, the sheet's and the record's.
  EXPECT_EQ(column->useCount, 3);

  // A variable that leads nowhere changes nothing and gives the status.
  EXPECT_EQ(StoreCOLInArg(column, nowhere, &code16), kDsNoSuchColumn);
  EXPECT_EQ(code16, kDsNoSuchColumn);
  EXPECT_EQ(column->useCount, 3);
  // Gives up the test's own use; the sheet and the record keep theirs.
  DsReleaseObject(&column);
  EXPECT_EQ(Reported(), Strings{});
}

}  // namespace
