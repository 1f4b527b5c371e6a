/*
 * Checks a list of row ranges in three ways: counting its rows, stepping from row to row, and
 * inserting or deleting those rows in data sheets. The edit tests fill columns with values equal
 * to their row numbers, so a value still present tells which row it came from. The ranges go to
 * InsertDeleteRowRanges with mode 'D' or 'I', and the column is then read back block by block as
 * text for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "assembler.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;
using Cells = std::vector<std::string>;

// The caller owns the list and frees it with FreeColRowRangeList. Ranges go in as given, so {10,
// 8} stays a range that runs downward.
ColRowRangeList* ListOf(const std::vector<std::pair<int16_t, std::pair<int32_t, int32_t>>>& ranges) {
  ColRowRangeList* list = NewColRowRangeList(int32_t(ranges.size()));
  for (const auto& [sheet, rows] : ranges) EXPECT_EQ(AddColRowRange(list, sheet, rows.first, rows.second), 1);
  return list;
}

TEST(RowRangeCounts, AddEveryRangesRowsWhicheverWayItRuns) {
  // 1 to 3 is three rows and 10 down to 8 is another three, hence 6.
  ColRowRangeList* list = ListOf({{1, {1, 3}}, {1, {10, 8}}});
  EXPECT_EQ(CountRowsInRanges(list), 6);
  FreeColRowRangeList(list);
  list = NewColRowRangeList(0);
  EXPECT_EQ(CountRowsInRanges(list), 0);
  FreeColRowRangeList(list);
}

using Steps = std::vector<std::pair<int32_t, int16_t>>;

// The row is both input and output: the walk goes on from the caller's row, which is not itself
// among the steps, and leaves there the last row it reached.
Steps Walk(ColRowRangeList* list, int32_t* row) {
  Steps steps;
  int16_t sheet = -1;
  while (NextRowInRanges(list, row, &sheet) == 1) steps.emplace_back(*row, sheet);
  return steps;
}

TEST(RowRangeSteps, VisitEveryRowInTurnAndStopAtTheFinalEnd) {
  ColRowRangeList* list = ListOf({{1, {1, 3}}, {2, {10, 8}}});
  // Starting on the first range's first row, the walk reports 2 and 3, then crosses to sheet 2 and
  // follows 10, 9, 8 in the range's own direction.
  int32_t row = 1;
  EXPECT_EQ(Walk(list, &row), (Steps{{2, 1}, {3, 1}, {10, 2}, {9, 2}, {8, 2}}));
  EXPECT_EQ(row, 8);
  EXPECT_EQ(list->current, 1);

  // Backwards from the last range's last row: its rows toward its first, then
  // the range before from its last row.
  list->current = 1;
  list->backwards = 1;
  row = 8;
  EXPECT_EQ(Walk(list, &row), (Steps{{9, 2}, {10, 2}, {3, 1}, {2, 1}, {1, 1}}));
  EXPECT_EQ(row, 1);
  FreeColRowRangeList(list);

  list = NewColRowRangeList(2);
  row = 4;
  EXPECT_EQ(Walk(list, &row), Steps{});  // no ranges
  EXPECT_EQ(row, 4);
  FreeColRowRangeList(list);
}

// Sheet S (the context's) holds x = 1..12; sheet T holds y = 1..5.
class RowRangeEdits : public RunningContext {
 protected:
  // The base goes first because sheet_ and context_ are needed here. The new sheet's id comes back
  // as 16 bits, so it passes through a local before it is widened into other_.
  void SetUp() override {
    RunningContext::SetUp();
    x_ = Column(sheet_, 12);
    int16_t other = 0;
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "T", &other, -1), 0);
    other_ = other;
    y_ = Column(other_, 5);
  }
  void TearDown() override {
    DsRemoveDataSheet(other_, 0);
    RunningContext::TearDown();
  }
  int Column(int32_t sheet, int rows) {
    int column = DsAppendColumn(sheet, 'F');
    for (int row = 1; row <= rows; ++row) EXPECT_EQ(DsSetCellFloat(sheet, column, row, float(row)), 0);
    return column;
  }
  // A missing value is shown as "M", and a column that cannot be found gives an empty list.
  Cells CellsOf(int32_t sheet, int column) const {
    Cells cells;
    const COL* values = DsGetColumn(sheet, column);
    for (int32_t b = 0; values && b < DsGetBlockCount(values); ++b) {
      const auto* block = static_cast<const float*>(DsLockBlockForReading(values, b));
      for (int32_t k = 0; k < DsGetBlockLength(values, b); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(block[k]));
        cells.push_back(UtlIsMissing(block[k]) ? "M" : text);
      }
    }
    return cells;
  }
  // The result is copied out before the column is cleared, since the reset would wipe it. Column
  // appends, so x_ is set again to the column the next case uses.
  Cells Edited(const Ranges& ranges, char mode) {
    ColRowRangeList* list = NewColRowRangeList(0);
    for (const auto& [first, last] : ranges) AddColRowRange(list, int16_t(sheet_), first, last);
    EXPECT_EQ(InsertDeleteRowRanges(list, mode), 1);
    FreeColRowRangeList(list);
    Cells cells = CellsOf(sheet_, x_);
    // Back to 1..12 for the next case.
    DsClearColumn(sheet_, x_);
    x_ = Column(sheet_, 12);
    return cells;
  }

  MessageCapture messages_;
  int32_t other_ = 0;
  int x_ = 0, y_ = 0;
};

TEST_F(RowRangeEdits, RangesAreDoneFromTheHighestRowDownWhateverTheirOrder) {
  // Going up instead would fail: with rows 2 and 3 gone, rows 8 to 10 would hold 10, 11 and 12,
  // and those would be lost instead of 8, 9 and 10.
  const Cells kept = {"1", "4", "5", "6", "7", "11", "12"};
  EXPECT_EQ(Edited({{2, 3}, {8, 10}}, 'D'), kept);
  EXPECT_EQ(Edited({{8, 10}, {2, 3}}, 'D'), kept);
  EXPECT_EQ(Edited({{10, 8}, {3, 2}}, 'D'), kept);
  // Rows named twice go once.
  EXPECT_EQ(Edited({{2, 5}, {4, 6}}, 'D'), (Cells{"1", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(Edited({{4, 6}, {2, 5}, {5, 5}}, 'D'), (Cells{"1", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(Edited({{2, 3}}, 'I'), (Cells{"1", "M", "M", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  // Row 9 is opened first, just before the value 9. The two rows opened at 2 then push that gap
  // down to row 11.
  EXPECT_EQ(Edited({{9, 9}, {2, 3}}, 'I'),
            (Cells{"1", "M", "M", "2", "3", "4", "5", "6", "7", "8", "M", "9", "10", "11", "12"}));
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(RowRangeEdits, EachSheetGetsItsOwnRanges) {
  ColRowRangeList* list = NewColRowRangeList(0);
  // Sheet T's ranges stand apart in the list but still go from high to low: row 4 leaves 1, 2, 3,
  // 5, then rows 1 and 2 leave 3, 5.
  AddColRowRange(list, int16_t(other_), 1, 2);
  AddColRowRange(list, int16_t(sheet_), 11, 12);
  AddColRowRange(list, int16_t(other_), 4, 4);
  EXPECT_EQ(InsertDeleteRowRanges(list, 'D'), 1);
  FreeColRowRangeList(list);
  EXPECT_EQ(CellsOf(sheet_, x_), (Cells{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(CellsOf(other_, y_), (Cells{"3", "5"}));
}

TEST_F(RowRangeEdits, ABreakOrARefusalEndsTheWorkWithWhatIsDoneKept) {
  ColRowRangeList* list = NewColRowRangeList(0);
  AddColRowRange(list, int16_t(sheet_), 2, 2);
  AddColRowRange(list, int16_t(sheet_), 10, 10);
  // The break is already pending when the call begins, so not one of the 12 rows is deleted.
  UtlRequestUserBreak();
  EXPECT_EQ(InsertDeleteRowRanges(list, 'D'), 0);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 20273);
  EXPECT_EQ(CellsOf(sheet_, x_).size(), 12u);

  // A sheet that is not there, after S's ranges: those stay done.
  messages_.Clear();
  UtlResetRunStop();
  AddColRowRange(list, 99, 1, 1);
  EXPECT_EQ(InsertDeleteRowRanges(list, 'D'), 0);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, kDsNoSuchSheet);
  EXPECT_EQ(messages_.Last().line, context_->line);
  // The call returned 0, yet rows 2 and 10, still in the list from the first attempt, are gone.
  EXPECT_EQ(CellsOf(sheet_, x_), (Cells{"1", "3", "4", "5", "6", "7", "8", "9", "11", "12"}));
  FreeColRowRangeList(list);
}

}  // namespace
