/*
 * Tests the choice of rows by text, either a list such as 2, 4 or 3..END or a condition written as
 * if (...), and the deletion or insertion of rows under a mask. ParseRowExpression tells
 * conditions from other text, and GENERATEROWEXPRSELVEC turns both kinds into a column of zeros
 * and ones, one per row. InsertDeleteSelectedRows takes such a column from the argument stack, so
 * its tests first need a running frame. Several tests also check that the current sheet survives
 * work on another sheet and that a failure leaves the data unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/row_expressions.h"
#include "engine/arguments.h"
#include "engine/compiler.h"
#include "engine/opcode_handlers.h"
#include "engine_support.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "small_blocks.h"

namespace {

// The missing value as a float, for column contents; the tests compare it through BitsOf, as a bit
// pattern.
const float M = UtlMissingValue();

// Sheets of eight floats a block, made for each test: W holds x = 1..5 and
// V is current.
class RowSelections : public SmallBlocks {
 protected:
  void SetUp() override {
    SmallBlocks::SetUp();
    w_ = NewSheet("W", {{"x", {1, 2, 3, 4, 5}}});
    v_ = NewSheet("V", {});
    // The expressions are evaluated on W while V is current, so a call that does not switch back
    // is caught by comparing Current() with v_.
    ASSERT_EQ(SetCurrentDataSheet(v_), 0);
  }
  void TearDown() override {
    for (int32_t sheet : sheets_) DsRemoveDataSheet(sheet, 0);
    SmallBlocks::TearDown();
  }
  struct Column {
    const char* name;
    std::vector<float> values;
  };
  // The new column goes to the sheet through DsReplaceColumn and is not released here. The checks
  // are EXPECT and not ASSERT because a fatal assertion can only be used in a function that
  // returns void.
  int32_t NewSheet(const char* name, const std::vector<Column>& columns) {
    int16_t sheet = 0;
    EXPECT_EQ(DsNewDataSheet(context_->dataSet, name, &sheet, -1), 0);
    sheets_.push_back(sheet);
    for (const Column& column : columns) {
      COL* values = FloatColumn(column.values);
      int number = DsAppendColumn(sheet, 'F');
      EXPECT_EQ(DsReplaceColumn(sheet, number, values), 0);
      EXPECT_EQ(DsSetColumnName(sheet, number, column.name), 0);
    }
    return sheet;
  }
  std::vector<uint32_t> ColumnBits(int32_t sheet, const char* name) {
    return BitsOf(DsGetColumn(sheet, DsFindColumnByName(sheet, name)));
  }
  // A running frame whose argument stack holds the mask column.
  void PushMask(CodeAssembler& code, const std::vector<float>& mask) {
    // Running this one instruction gives the frame that the push needs. The assembler is the
    // caller's, so the code outlives this helper along with the frame. After the push the local
    // reference is released and the stack's own keeps the mask alive.
    code.Op(Instruction::CLEAR_STACK);
    ASSERT_EQ(Execute(code), 1);
    COL* column = FloatColumn(mask);
    ASSERT_EQ(PushCOLResult('F', column), 1);
    DsReleaseObject(&column);
  }
  int32_t Current() { return FetchCurrentDataSheet(); }

  int32_t w_ = 0, v_ = 0;
  std::vector<int32_t> sheets_;
};

// There are three outcomes: the text from the parenthesis on, null with 76 where the word has no
// parenthesis right after it, and null with 0 for text that is no condition at all. The first two
// letters decide, so iffy(1) is an error, while a lone i is not.
TEST(RowExpressions, AreIfAndAParenthesis) {
  struct Case {
    const char* text;
    const char* condition;  // null: none
    int16_t error;
  } cases[] = {
      {"  IF (x > 1)", "(x > 1)", 0}, {"if(x)", "(x)", 0}, {"if x", nullptr, 76}, {"iffy(1)", nullptr, 76},
      {"3", nullptr, 0},              {"", nullptr, 0},    {"   ", nullptr, 0},   {"i", nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1, so the expected 0 proves that the parser sets it on success as well.
    int16_t error = -1;
    const char* condition = ParseRowExpression(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.condition) {
      ASSERT_NE(condition, nullptr) << c.text;
      EXPECT_STREQ(condition, c.condition);
    } else {
      EXPECT_EQ(condition, nullptr) << c.text;
    }
  }
  // Under exact compares only the lower-case word is a row expression.
  NameCompares exact(true);
  int16_t error = 0;
  EXPECT_EQ(ParseRowExpression("IF (x)", &error), nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_NE(ParseRowExpression("if (x)", &error), nullptr);
}

TEST_F(RowSelections, RowListsAndConditionsGiveSelectionVectors) {
  COL* selected = GENERATEROWEXPRSELVEC(5, nullptr, static_cast<int16_t>(w_), "2, 4");
  EXPECT_EQ(BitsOf(selected), BitsOf({0, 1, 0, 1, 0}));
  EXPECT_EQ(Current(), v_);
  DsReleaseObject(&selected);

  // A vector that is passed in is added to, not replaced: row 1 stays marked and the condition
  // marks row 3. The same pointer comes back.
  COL* vector = FloatColumn({1, 0, 0, 0, 0});
  EXPECT_EQ(GENERATEROWEXPRSELVEC(5, vector, static_cast<int16_t>(w_), "if (x == 3)"), vector);
  EXPECT_EQ(BitsOf(vector), BitsOf({1, 0, 1, 0, 0}));
  EXPECT_EQ(Current(), v_);
  DsReleaseObject(&vector);

  // Without a vector the condition's own column; a range that ends at END.
  COL* condition = GENERATEROWEXPRSELVEC(5, nullptr, static_cast<int16_t>(w_), "if (x > 3)");
  EXPECT_EQ(BitsOf(condition), BitsOf({0, 0, 0, 1, 1}));
  DsReleaseObject(&condition);
  // END is the sheet's last row.
  COL* tail = GENERATEROWEXPRSELVEC(7, nullptr, static_cast<int16_t>(w_), "3..END");
  EXPECT_EQ(BitsOf(tail), BitsOf({0, 0, 1, 1, 1, 0, 0}));
  DsReleaseObject(&tail);
  EXPECT_EQ(Current(), v_);
  EXPECT_EQ(messages_.Count(), 0u);
}

// A command of another library that asks for a selection while a script runs.
std::vector<uint32_t> g_selected;
int SelectRows(int, const char* text, const char*) {
  // Sheet number 0 is passed, so the condition works on the sheet the script has made current. The
  // bits are copied out before the release because the test compares them after the program is
  // freed.
  COL* selected = GENERATEROWEXPRSELVEC(5, nullptr, 0, text);
  g_selected = BitsOf(selected);
  DsReleaseObject(&selected);
  return selected ? 1 : 0;
}

// Whether a nested run hands the values it leaves to the running frame.
bool NestedRunsHandBackValues(CodeAssembler& code) {
  code.Op(Instruction::CLEAR_STACK);
  EXPECT_EQ(PrepareProgram(CurrentContext(), code.Unit()), 0);
  std::string types;
  // The text 1 leaves one value; if the count of arguments rises by exactly one, the nested run
  // has handed it to this frame. The unwinding then removes the frame that PrepareProgram made, so
  // the probe leaves none behind.
  uint32_t before = GetArgCount();
  CompileAndRunText("1", code.Unit(), 1, 0, false, nullptr, &types);
  bool handed = GetArgCount() == before + 1;
  UnwindCallFrames(CurrentContext());
  return handed;
}

TEST_F(RowSelections, InsideARunningUnitTheConditionRunsThere) {
  {
    CodeAssembler probe;
    if (!NestedRunsHandBackValues(probe)) GTEST_SKIP() << "nested runs keep their values to themselves";
  }
  // Registered before the script is compiled, since the script uses the name as a command.
  CmdRegisterCommand("SelectRowsForTest", SelectRows);
  g_selected.clear();
  CodeUnit* program = nullptr;
  ASSERT_EQ(CompileString(context_,
                          "DATASHEET T; FLOATCOL x = addseq(5);\n"
                          "SelectRowsForTest if (x == 2);\n"
                          "Print CurrentDSName() .;",
                          &program),
            1);
  OutputCapture output;
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  FreeProgram(context_, &program);
  EXPECT_EQ(g_selected, BitsOf({0, 1, 0, 0, 0}));
  EXPECT_EQ(output.Text(), "T\n");
  EXPECT_EQ(messages_.Count(), 0u);
  // The script made T, so it is not in sheets_ and TearDown would not remove it.
  DsRemoveDataSheet(DsFindSheetByName(context_->dataSet, "T"), 0);
}

TEST_F(RowSelections, FailuresGiveNoVectorAndKeepTheCurrentSheet) {
  struct Case {
    int32_t n;
    const char* text;
    // 0 means that only the presence of a message is checked. Otherwise the first message must
    // have this number; later ones may follow it.
    int number;
  } cases[] = {
      {0, "2", 75},           // no vector and no length
      {5, "if x", 76},        // no parenthesis
      {5, "7", 100},          // a row beyond the vector
      {5, "if (nothere)", 0}, // the evaluation reports its own failure
  };
  for (const Case& c : cases) {
    messages_.Clear();
    EXPECT_EQ(GENERATEROWEXPRSELVEC(c.n, nullptr, static_cast<int16_t>(w_), c.text), nullptr) << c.text;
    ASSERT_GE(messages_.Count(), 1u) << c.text;
    if (c.number) {
      EXPECT_EQ(messages_.Messages()[0].number, c.number) << c.text;
    }
    EXPECT_EQ(Current(), v_) << c.text;
    UtlResetRunStop();
  }
  // A vector of another length cannot take the condition (157).
  messages_.Clear();
  // Two entries cannot take a condition over W's five rows. The vector keeps its zeros and still
  // belongs to the caller, who releases it.
  COL* shorter = FloatColumn({0, 0});
  EXPECT_EQ(GENERATEROWEXPRSELVEC(2, shorter, static_cast<int16_t>(w_), "if (x == 1)"), nullptr);
  EXPECT_EQ(messages_.Last().number, 157);
  EXPECT_EQ(BitsOf(shorter), BitsOf({0, 0}));
  DsReleaseObject(&shorter);
}

TEST_F(RowSelections, MaskedRowsAreDeletedOrInsertedInEveryColumn) {
  int32_t w4 = NewSheet("W4", {{"x", {1, 2, 3, 4}}, {"y", {10, 20, 30, 40}}});
  CodeAssembler code;
  // Rows 2 and 3 go from both columns, and the call takes the mask off the stack.
  PushMask(code, {0, 1, 1, 0});
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(InsertDeleteSelectedRows(w4, 'D'), 1);
  EXPECT_EQ(ColumnBits(w4, "x"), BitsOf({1, 4}));
  EXPECT_EQ(ColumnBits(w4, "y"), BitsOf({10, 40}));
  EXPECT_EQ(StackCount(), 0u);

  int32_t w3 = NewSheet("W3", {{"x", {1, 2, 3}}});
  CodeAssembler insert;
  // A new row goes in before the selected one: marking row 2 puts a missing value between 1 and 2.
  PushMask(insert, {0, 1, 0});
  EXPECT_EQ(InsertDeleteSelectedRows(w3, 'I'), 1);
  EXPECT_EQ(ColumnBits(w3, "x"), BitsOf({1, M, 2, 3}));
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(RowSelections, MasksAcrossBlocksSelectNeitherZeroNorMissing) {
  std::vector<float> values, mask;
  for (int k = 1; k <= 20; ++k) {
    values.push_back(float(k));
    // Even rows are marked and row 5 is missing. Were missing taken as selected, the 5 would be
    // absent from the result.
    mask.push_back(k % 2 == 0 ? 1.0f : k == 5 ? M : 0.0f);
  }
  int32_t sheet = NewSheet("Long", {{"x", values}, {"short", {1, 2, 3}}});
  CodeAssembler code;
  PushMask(code, mask);
  EXPECT_EQ(InsertDeleteSelectedRows(sheet, 'D'), 1);
  EXPECT_EQ(ColumnBits(sheet, "x"), BitsOf({1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
  // A column that ends early loses only the rows it holds.
  EXPECT_EQ(ColumnBits(sheet, "short"), BitsOf({1, 3}));
}

TEST_F(RowSelections, AMaskThatIsAColumnOfTheSheetIsReadAsItWas) {
  int32_t sheet = NewSheet("WM", {{"x", {1, 2, 3, 4}}, {"m", {0, 1, 1, 0}}});
  ASSERT_EQ(SetCurrentDataSheet(sheet), 0);
  CodeAssembler code;
  // The mask on the stack is the sheet's own column m, which the deletion shortens too. The
  // selection must therefore be taken as it stood before the edit; rows 2 and 3 go, and m keeps
  // its two zeros.
  code.Push(code.ColumnVariable("m", 'F'));
  ASSERT_EQ(Execute(code), 1);
  context_->currentSheet = static_cast<int16_t>(sheet);
  EXPECT_EQ(InsertDeleteSelectedRows(sheet, 'D'), 1);
  EXPECT_EQ(ColumnBits(sheet, "x"), BitsOf({1, 4}));
  EXPECT_EQ(ColumnBits(sheet, "m"), BitsOf({0, 0}));
}

TEST_F(RowSelections, AFailedEditOrReadLeavesTheSheetAsItWas) {
  int32_t sheet = NewSheet("W4", {{"x", {1, 2, 3, 4}}, {"y", {10, 20, 30, 40}}});
  struct Case {
    void (*arm)();
    int number;
  } cases[] = {
      {[] { DsFailAfter(DsFault::kInsertDeleteRowList, 0); }, kDsOutOfMemory},
      {[] { DsFailAfter(DsFault::kLockBlock, 0); }, 75},
      {[] { UtlRequestUserBreak(); }, 20273},
  };
  for (const Case& c : cases) {
    messages_.Clear();
    CodeAssembler code;
    PushMask(code, {0, 1, 1, 0});
    // Armed only after the mask is pushed, as building and pushing it could otherwise use up the
    // fault or the break.
    c.arm();
    EXPECT_EQ(InsertDeleteSelectedRows(sheet, 'D'), 0) << c.number;
    // Both faults are switched off before the columns are read back, since a leftover one could
    // fail the checks themselves.
    DsFailAfter(DsFault::kInsertDeleteRowList, -1);
    DsFailAfter(DsFault::kLockBlock, -1);
    ASSERT_EQ(messages_.Count(), 1u) << c.number;
    EXPECT_EQ(messages_.Last().number, c.number);
    EXPECT_EQ(ColumnBits(sheet, "x"), BitsOf({1, 2, 3, 4})) << c.number;
    EXPECT_EQ(ColumnBits(sheet, "y"), BitsOf({10, 20, 30, 40})) << c.number;
    UtlResetRunStop();
  }
}

TEST_F(RowSelections, MarkingNeedsAVectorAndRangesInsideIt) {
  EXPECT_EQ(MarkRangesInVector(nullptr, nullptr), 0);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_EQ(messages_.Last().line, kUtlNoPosition);
  ColRowRangeList* ranges = NewColRowRangeList(2);
  ASSERT_NE(ranges, nullptr);
  // Rows 12 down to 9 mark the same entries as 9 up to 12, here all in the second block.
  ASSERT_EQ(AddColRowRange(ranges, 1, 12, 9), 1);  // descending
  COL* vector = DsNewColumn(12, 'F');
  EXPECT_EQ(MarkRangesInVector(vector, ranges), 1);
  EXPECT_EQ(BitsOf(vector), BitsOf({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  // Rows count from 1, so a range that starts at 0 makes the call fail with 100 even though the
  // first range in the list is valid.
  ASSERT_EQ(AddColRowRange(ranges, 1, 0, 2), 1);
  EXPECT_EQ(MarkRangesInVector(vector, ranges), 0);
  EXPECT_EQ(messages_.Last().number, 100);
  FreeColRowRangeList(ranges);
  DsReleaseObject(&vector);
}

TEST_F(RowSelections, ZTestLeavesTheStackAsItWas) {
  CodeAssembler code;
  PushMask(code, {1});
  EXPECT_EQ(fn__ZTEST_(), 1);
  EXPECT_EQ(StackCount(), 1u);
}

}  // namespace
