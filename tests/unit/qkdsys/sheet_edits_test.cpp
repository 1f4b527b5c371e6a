/*
 * Checks how rows map to blocks, how rows are inserted and deleted across a whole sheet, singly or
 * by list, and how a column is replaced. CellsOf, Counting and Join turn columns and expectations
 * into lists of strings that compare directly. The RowEdits fixture fills one sheet with columns
 * of different lengths, and Fill builds it afresh between cases. Three rules run through the
 * tests: a failed edit changes nothing, other holders of a column keep their values, and use
 * counts show who owns what.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

using Cells = std::vector<std::string>;

// The cells of a column: floats as "%g" ("M" when missing), texts as they are.
Cells CellsOf(const COL* column) {
  Cells cells;
  // A null column, as a sheet gives for one without values, yields an empty list here.
  for (int32_t row = 0; column && row < column->length; ++row) {
    if (column->type == 'S') {
      cells.push_back(TextAt(column, row));
      continue;
    }
    uint32_t bits = BitsAt(column, row);
    float value;
    // Copies the bytes, because reading the integer through a float pointer would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    // Missing is decided by the bits, not by how the value prints.
    cells.push_back(bits == kUtlMissingBits ? "M" : text);
  }
  return cells;
}

// Both ends are included: Counting(3, 5) gives "3", "4", "5". With from above to, the list is
// empty.
Cells Counting(int from, int to) {
  Cells cells;
  for (int k = from; k <= to; ++k) cells.push_back(std::to_string(k));
  return cells;
}

Cells Join(std::initializer_list<Cells> parts) {
  Cells cells;
  for (const Cells& part : parts) cells.insert(cells.end(), part.begin(), part.end());
  return cells;
}

// ---------------------------------------------------------------- rows by block

TEST_F(DsTest, RowsAreFoundByBlockAndPosition) {
  EXPECT_EQ(DsElementSize('F'), 4u);
  EXPECT_EQ(DsElementSize('L'), 4u);
  EXPECT_EQ(DsElementSize('S'), 32u);
  EXPECT_EQ(DsElementSize('X'), 0u);

  struct Case {
    uint32_t blockBytes;
    int32_t row;
    uint32_t size;
    int code, block, position, per;
  };
  // A block holds blockBytes / size elements, the row's block is (row - 1) / per and its position
  // the remainder. For 64512 bytes and texts of 32, per is 2016, so row 2017 opens block 1.
  // Refused calls leave the three outputs at the -1 set beforehand.
  const Case cases[] = {
      {64512, 1, 4, 0, 0, 0, 16128},      {64512, 16128, 4, 0, 0, 16127, 16128},
      {64512, 16129, 4, 0, 1, 0, 16128},  {64512, 2017, 32, 0, 1, 0, 2016},
      {32, 8, 4, 0, 0, 7, 8},             {32, 9, 4, 0, 1, 0, 8},
      {32, 3, 32, 0, 2, 0, 1},            {32, 0, 4, kDsBadArgument, -1, -1, -1},
      {32, 1, 0, kDsBadArgument, -1, -1, -1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DsSetBlockBytes(c.blockBytes), 0);
    int32_t block = -1, position = -1, per = -1;
    EXPECT_EQ(DsRowToBlock(c.row, c.size, &block, &position, &per), c.code) << c.row;
    EXPECT_EQ(block, c.block) << c.row;
    EXPECT_EQ(position, c.position) << c.row;
    EXPECT_EQ(per, c.per) << c.row;
  }
}

// ---------------------------------------------------------------- inserting and deleting rows

// Eight floats or one text a block, so that every edit crosses blocks. Sheet
// S holds a (1..20), t ("r1".."r3"), b (1, 2) and an empty column e.
class RowEdits : public DsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(32), 0);
    DsTest::SetUp();
    Fill();
  }
  // A fresh sheet S; the one before goes with its columns.
  void Fill() {
    if (sheet_ > 0) {
      // A failed assertion here leaves Fill alone; the calling test runs on.
      ASSERT_EQ(DsRemoveDataSheet(sheet_, 0), 0);
    }
    sheet_ = NewSheet("S");
    a_ = DsAppendColumn(sheet_, 'F');
    for (int row = 1; row <= 20; ++row) ASSERT_EQ(DsSetCellFloat(sheet_, a_, row, float(row)), 0);
    t_ = DsAppendColumn(sheet_, 'S');
    for (int row = 1; row <= 3; ++row) ASSERT_EQ(DsSetCellString(sheet_, t_, row, ("r" + std::to_string(row)).c_str()), 0);
    b_ = DsAppendColumn(sheet_, 'F');
    for (int row = 1; row <= 2; ++row) ASSERT_EQ(DsSetCellFloat(sheet_, b_, row, float(row)), 0);
    // Appended but never written, so the sheet has the column while DsGetColumn gives null for it.
    e_ = DsAppendColumn(sheet_, 'F');
  }
  // Asks the sheet again each time, since an edit may have put another column in that place.
  Cells Column(int column) const { return CellsOf(DsGetColumn(sheet_, column)); }

  // 0 means no sheet yet, which is how Fill knows there is nothing to remove.
  int16_t sheet_ = 0;
  int a_ = 0, t_ = 0, b_ = 0, e_ = 0;
};

TEST_F(RowEdits, RowsGoInOrOutOfEveryColumnThatHoldsTheRow) {
  struct Case {
    int32_t row, k;
    Cells a, t, b;
  };
  const Cells t = {"r1", "r2", "r3"};
  const Cells b = {"1", "2"};
  // A column takes part only if it holds the given row. {3, 3} changes a and t but not b, which
  // has 2 rows. Inserting at row 21 changes nothing, where DsShiftRows on a single column would
  // lengthen it. {18, -10} deletes just rows 18 to 20, as far as a reaches.
  const Case cases[] = {
      {3, 3, Join({{"1", "2", "M", "M", "M"}, Counting(3, 20)}), {"r1", "r2", "", "", "", "r3"}, b},
      {1, 1, Join({{"M"}, Counting(1, 20)}), {"", "r1", "r2", "r3"}, {"M", "1", "2"}},
      {20, 1, Join({Counting(1, 19), {"M", "20"}}), t, b},
      {21, 2, Counting(1, 20), t, b},  // no column holds row 21
      {2, -5, Join({{"1"}, Counting(7, 20)}), {"r1"}, {"1"}},
      {9, -8, Join({Counting(1, 8), Counting(17, 20)}), t, b},
      {18, -10, Counting(1, 17), t, b},
      {4, 0, Counting(1, 20), t, b},
  };
  for (const Case& c : cases) {
    Fill();
    // With no other holder the edit must keep the same column object, so the pointer is compared
    // afterwards.
    COL* before = DsGetColumn(sheet_, a_);
    EXPECT_EQ(DsInsertDeleteRows(sheet_, c.row, c.k), 0) << c.row << " " << c.k;
    EXPECT_EQ(Column(a_), c.a) << c.row << " " << c.k;
    EXPECT_EQ(Column(t_), c.t) << c.row << " " << c.k;
    EXPECT_EQ(Column(b_), c.b) << c.row << " " << c.k;
    EXPECT_EQ(DsGetColumn(sheet_, e_), nullptr);
    EXPECT_EQ(DsGetColumn(sheet_, a_), before) << "the sheet keeps its own column";
  }
}

TEST_F(RowEdits, OtherHoldersKeepTheValuesTheyHad) {
  COL* held = DsGetColumn(sheet_, a_);
  // With two uses the column may not be changed in place. The sheet moves to a new column and
  // gives up its use of this one, which leaves a count of 1.
  ++held->useCount;             // a variable holds the sheet's column too
  // Here the column has one holder but its blocks have two, so the edit must give b blocks of its
  // own before writing.
  COL* copy = DsCopyColumn(DsGetColumn(sheet_, b_));  // shares b's blocks
  ASSERT_EQ(DsInsertDeleteRows(sheet_, 2, 1), 0);
  EXPECT_NE(DsGetColumn(sheet_, a_), held);
  EXPECT_EQ(held->useCount, 1);
  EXPECT_EQ(CellsOf(held), Counting(1, 20));
  EXPECT_EQ(Column(a_), Join({{"1", "M"}, Counting(2, 20)}));
  EXPECT_EQ(CellsOf(copy), (Cells{"1", "2"}));
  EXPECT_EQ(Column(b_), (Cells{"1", "M", "2"}));
  DsReleaseObject(&held);
  DsFreeColumn(&copy);
}

TEST_F(RowEdits, AFailureLeavesEveryColumnAsItWas) {
  for (int32_t k : {3, -6}) {
    Fill();
    int result = kDsOutOfMemory;
    // Fails the first allocation, then the second, and so on until the edit succeeds, so that each
    // allocation it makes has failed once. After each failure the columns must be as Fill left
    // them.
    for (int at = 1; result == kDsOutOfMemory; ++at) {
      UtlFailAllocationAt(at);
      result = DsInsertDeleteRows(sheet_, 5, k);
      // Switched off before the columns are read, so that a fault which was not reached does not
      // hit a later call.
      UtlFailAllocationAt(0);
      if (result != kDsOutOfMemory) break;
      EXPECT_EQ(Column(a_), Counting(1, 20)) << k << ", allocation " << at;
      EXPECT_EQ(Column(t_), (Cells{"r1", "r2", "r3"})) << k << ", allocation " << at;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(DsGetColumn(sheet_, a_)->length, 20 + k);
  }
}

TEST_F(RowEdits, BadRequestsChangeNothing) {
  EXPECT_EQ(DsInsertDeleteRows(99, 1, 1), kDsNoSuchSheet);
  EXPECT_EQ(DsInsertDeleteRows(sheet_, 0, 1), kDsBadArgument);
  // 20 rows plus INT_MAX would overflow the length.
  EXPECT_EQ(DsInsertDeleteRows(sheet_, 1, INT_MAX), kDsBadArgument);
  // INT_MIN has no positive counterpart in an int, so the count cannot simply be negated; it is
  // cut to the rows there are.
  EXPECT_EQ(DsInsertDeleteRows(sheet_, 1, INT_MIN), 0);  // everything from row 1
  EXPECT_EQ(Column(a_), Cells{});
}

// ---------------------------------------------------------------- lists of rows

TEST_F(RowEdits, AListOfRowsEditsAsOneRowAtATimeFromTheLast) {
  // The lists touch the borders between blocks of 8 (8 and 9, 16 and 17), fill a whole block and
  // more, run past the end of a, or miss it altogether. The empty one must succeed too.
  const std::vector<std::vector<int32_t>> lists = {
      {2, 3},  {1},           {20},          {1, 2, 3, 4, 5, 6, 7, 8, 9},  {8, 9, 16, 17},
      {3, 21}, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, {25, 30}, {},
  };
  for (int32_t k : {1, -1}) {
    for (const auto& rows : lists) {
      // What single-row edits from the last listed row down give.
      Fill();
      // Going from the last row down keeps the earlier numbers valid, because an edit moves only
      // the rows from its own onwards. The loop tests before it decrements, so the unsigned index
      // ends cleanly at 0.
      for (size_t i = rows.size(); i-- > 0;) ASSERT_EQ(DsInsertDeleteRows(sheet_, rows[i], k), 0);
      const Cells a = Column(a_), t = Column(t_), b = Column(b_);
      Fill();
      COL* before = DsGetColumn(sheet_, a_);
      EXPECT_EQ(DsInsertDeleteRowList(sheet_, rows.data(), int32_t(rows.size()), k), 0);
      EXPECT_EQ(Column(a_), a) << k << ", " << rows.size() << " rows";
      EXPECT_EQ(Column(t_), t) << k << ", " << rows.size() << " rows";
      EXPECT_EQ(Column(b_), b) << k << ", " << rows.size() << " rows";
      EXPECT_EQ(DsGetColumn(sheet_, e_), nullptr);
      EXPECT_EQ(DsGetColumn(sheet_, a_), before) << "the sheet keeps its own column";
    }
  }
  Fill();
  const int32_t alternate[] = {2, 3};
  ASSERT_EQ(DsInsertDeleteRowList(sheet_, alternate, 2, 1), 0);
  // The numbers refer to rows before the edit: an empty text goes in before the old row 2 and
  // before the old row 3.
  EXPECT_EQ(Column(t_), (Cells{"r1", "", "r2", "", "r3"}));
}

TEST_F(RowEdits, AListEditLeavesOtherHoldersAndFailuresAlone) {
  const int32_t rows[] = {1, 3};
  COL* held = DsGetColumn(sheet_, a_);
  ++held->useCount;
  ASSERT_EQ(DsInsertDeleteRowList(sheet_, rows, 2, -1), 0);
  EXPECT_EQ(CellsOf(held), Counting(1, 20));
  // Rows 1 and 3 go, which leaves 2 and then 4 to 20.
  EXPECT_EQ(Column(a_), Join({{"2"}, Counting(4, 20)}));
  DsReleaseObject(&held);

  Fill();
  int result = kDsOutOfMemory;
  for (int at = 1; result == kDsOutOfMemory; ++at) {
    UtlFailAllocationAt(at);
    result = DsInsertDeleteRowList(sheet_, rows, 2, 1);
    UtlFailAllocationAt(0);
    if (result != kDsOutOfMemory) break;
    EXPECT_EQ(Column(a_), Counting(1, 20)) << "allocation " << at;
    EXPECT_EQ(Column(t_), (Cells{"r1", "r2", "r3"})) << "allocation " << at;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(DsGetColumn(sheet_, a_)->length, 22);

  Fill();
  // Fails the list edit at its own fault point rather than at an allocation.
  DsFailAfter(DsFault::kInsertDeleteRowList, 0);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, rows, 2, -1), kDsOutOfMemory);
  EXPECT_EQ(Column(a_), Counting(1, 20));
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, rows, 2, -1), 0);  // the fault was one call
}

TEST_F(RowEdits, BadListsChangeNothing) {
  // A list must rise strictly and start at 1 or above, and the count per row must be 1 or -1. Each
  // call below breaks one of these rules or names a wrong sheet or a null list.
  const int32_t unsorted[] = {3, 2}, twice[] = {2, 2}, zero[] = {0, 2}, fine[] = {2};
  EXPECT_EQ(DsInsertDeleteRowList(99, fine, 1, 1), kDsNoSuchSheet);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, unsorted, 2, 1), kDsBadArgument);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, twice, 2, -1), kDsBadArgument);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, zero, 2, -1), kDsBadArgument);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, fine, 1, 2), kDsBadArgument);
  EXPECT_EQ(DsInsertDeleteRowList(sheet_, nullptr, 1, 1), kDsBadArgument);
  EXPECT_EQ(Column(a_), Counting(1, 20));
}

// ---------------------------------------------------------------- replacing columns

TEST_F(DsTest, AReplacedColumnTakesTheCallersUse) {
  int16_t sheet = NewSheet("S");
  ASSERT_EQ(DsAppendColumn(sheet, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(sheet, 1, "x"), 0);
  ASSERT_EQ(DsSetCellFloat(sheet, 1, 1, 5.0f), 0);

  // Past the last column: the slots between stay without a column.
  COL* fresh = DsNewColumn(2, 'F');
  // The sheet takes over the caller's use, so the count stays 1 and the test does not release the
  // column.
  EXPECT_EQ(DsReplaceColumn(sheet, 4, fresh), 0);
  EXPECT_EQ(DsGetColumn(sheet, 4), fresh);
  EXPECT_EQ(fresh->useCount, 1);
  EXPECT_FALSE(DsColumnExists(sheet, 3));

  // Over a named column: the name stays, the type and values are the new ones.
  COL* texts = DsNewColumn(1, 'S');
  EXPECT_EQ(DsReplaceColumn(sheet, 1, texts), 0);
  char name[kDsNameSize], type = 0;
  ASSERT_EQ(DsGetColumnName(sheet, 1, name), 0);
  EXPECT_STREQ(name, "x");
  ASSERT_EQ(DsGetColumnType(sheet, 1, &type), 0);
  EXPECT_EQ(type, 'S');

  // The column the sheet holds already: only the caller's use goes.
  ++texts->useCount;
  EXPECT_EQ(DsReplaceColumn(sheet, 1, texts), 0);
  EXPECT_EQ(texts->useCount, 1);
}

TEST_F(DsTest, ARefusedReplacementChangesNothing) {
  int16_t sheet = NewSheet("S");
  ASSERT_EQ(DsAppendColumn(sheet, 'F'), 1);
  COL* column = DsNewColumn(3, 'F');
  DsFailAfter(DsFault::kStoreColumn, 0);
  // A refused call leaves the use with the caller, who frees the column at the end. The sheet must
  // not have grown to 2 places either.
  EXPECT_EQ(DsReplaceColumn(sheet, 2, column), kDsNoSuchColumn);
  EXPECT_EQ(DsGetColumnCount(sheet), 1);
  EXPECT_EQ(DsReplaceColumn(99, 1, column), kDsNoSuchSheet);
  EXPECT_EQ(DsReplaceColumn(sheet, 0, column), kDsBadColumnNumber);
  // One past the highest column number, 32767.
  EXPECT_EQ(DsReplaceColumn(sheet, 32768, column), kDsTooManyColumns);
  EXPECT_EQ(DsReplaceColumn(sheet, 1, nullptr), kDsNoSuchColumn);
  EXPECT_EQ(column->useCount, 1);
  EXPECT_EQ(DsGetColumn(sheet, 1), nullptr);
  DsFreeColumn(&column);
}

TEST(SheetNameForm, IsTheCheckOfTheSecondDataSet) {
  // A name may have 1 to 31 characters, so 31 and 32 are the two sides of the limit.
  const std::string longest(31, 'n'), tooLong(32, 'n');
  EXPECT_TRUE(DsIsValidSheetName("abc"));
  EXPECT_TRUE(DsIsValidSheetName(longest.c_str()));
  EXPECT_FALSE(DsIsValidSheetName(tooLong.c_str()));
  EXPECT_FALSE(DsIsValidSheetName(""));
  EXPECT_FALSE(DsIsValidSheetName(nullptr));
}

}  // namespace
