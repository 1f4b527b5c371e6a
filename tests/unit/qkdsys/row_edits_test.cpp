/*
 * Checks edits that move rows within columns and between them, along with the sheet-level counts
 * and clears that go with them. The fixture makes blocks of 32 bytes before the base set-up runs.
 * Floats builds a column from a list, and Values turns one back into text, so a whole column is
 * compared in one line. Row numbers given to the library count from 1, while BitsAt and TextAt
 * count from 0. Faults are armed with DsFailAfter just before the call that is to fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsys_fixture.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// Compared as bits because this pattern is a NaN as a float and equals nothing, not even itself.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// Small blocks, so that every edit crosses block boundaries.
class RowShifts : public DsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(32), 0);  // 8 floats, 1 text cell a block
    DsTest::SetUp();
  }
  void TearDown() override {
    DsFailAfter(DsFault::kShiftRows, -1);
    DsTest::TearDown();
  }
  // The pre-increment gives rows from 1: Floats({7, 8}) sets row 1 to 7 and row 2 to 8. The caller
  // frees the column.
  static COL* Floats(std::initializer_list<float> values) {
    COL* column = DsNewColumn(int32_t(values.size()), 'F');
    int32_t row = 0;
    for (float value : values) DsSetVectorFloat(column, ++row, value);
    return column;
  }
  // The values as text, "M" for the missing value.
  static std::string Values(const COL* column) {
    std::string out;
    for (int32_t row = 0; row < column->length; ++row) {
      if (row) out += " ";
      // Tested before the conversion below, since turning a NaN into an int is undefined.
      if (BitsAt(column, row) == kMissing) {
        out += "M";
      } else {
        float value = 0;
        DsGetVectorFloat(column, row + 1, &value);
        // The int cuts off fractions, so expected values must be whole numbers.
        out += std::to_string(int(value));
      }
    }
    return out;
  }
};

TEST_F(RowShifts, ShiftRowsInsertsAndDeletesChangingTheLength) {
  struct Case {
    int32_t row;
    int32_t count;
    const char* values;
  };
  // A positive count inserts before the row, a negative one deletes from it. {2, -3} removes rows
  // 2 to 4; {8, -9} asks for nine rows but finds three, 8 to 10; {14, 1} fills rows 11 to 13 and
  // then adds row 14.
  const Case cases[] = {
      {1, 2, "M M 1 2 3 4 5 6 7 8 9 10"},
      {10, 1, "1 2 3 4 5 6 7 8 9 M 10"},
      {11, 2, "1 2 3 4 5 6 7 8 9 10 M M"},   // just past the end
      {14, 1, "1 2 3 4 5 6 7 8 9 10 M M M M"},  // lengthened to the row before first
      {2, -3, "1 5 6 7 8 9 10"},
      {8, -9, "1 2 3 4 5 6 7"},  // as far as the column reaches
      {11, -1, "1 2 3 4 5 6 7 8 9 10"},
      {3, 0, "1 2 3 4 5 6 7 8 9 10"},
  };
  for (const Case& c : cases) {
    COL* column = Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(DsShiftRows(column, c.row, c.count), 0) << c.row << " " << c.count;
    EXPECT_EQ(Values(column), c.values) << c.row << " " << c.count;
    DsFreeColumn(&column);
  }
}

TEST_F(RowShifts, ShiftRowsOfTextsAndItsFailures) {
  COL* texts = DsNewColumn(2, 'S');
  DsSetVectorString(texts, 1, "a");
  DsSetVectorString(texts, 2, "b");
  ASSERT_EQ(DsShiftRows(texts, 2, 1), 0);
  ASSERT_EQ(texts->length, 3);
  EXPECT_EQ(TextAt(texts, 0), "a");
  EXPECT_EQ(TextAt(texts, 1), "");
  EXPECT_EQ(TextAt(texts, 2), "b");

  // A copy shares the values: the shift writes only the one shifted.
  COL* copy = DsCopyColumn(texts);
  // Zero lets no call through: the next shift fails, and the one after it works again.
  DsFailAfter(DsFault::kShiftRows, 0);
  EXPECT_EQ(DsShiftRows(copy, 1, -1), kDsOutOfMemory);
  EXPECT_EQ(copy->length, 3);
  EXPECT_EQ(DsShiftRows(copy, 1, -1), 0);
  EXPECT_EQ(TextAt(copy, 0), "");
  EXPECT_EQ(texts->length, 3);
  EXPECT_EQ(TextAt(texts, 0), "a");
  EXPECT_EQ(DsShiftRows(nullptr, 1, 1), kDsInternal);
  EXPECT_EQ(DsShiftRows(copy, 0, 1), kDsInternal);
  DsFreeColumn(&copy);
  DsFreeColumn(&texts);
}

TEST_F(RowShifts, CopyRowsIntoWritesOverAndLengthens) {
  COL* source = Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  COL* destination = Floats({0, 0, 0});
  int32_t row = 2;
  // Both ends count: source rows 6 to 11 are six values, written to rows 2 to 7. The row variable
  // then names the next row to write, 8.
  ASSERT_EQ(DsCopyRowsInto(destination, source, 6, 11, &row), 0);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(Values(destination), "0 6 7 8 9 10 11");
  row = 10;  // past the end: the gap holds the missing value
  ASSERT_EQ(DsCopyRowsInto(destination, source, 12, 20, &row), 0);  // cut at the source's end
  EXPECT_EQ(row, 11);
  EXPECT_EQ(Values(destination), "0 6 7 8 9 10 11 M M 12");
  EXPECT_EQ(DsCopyRowsInto(destination, destination, 1, 2, &row), kDsInternal);
  COL* texts = DsNewColumn(1, 'S');
  EXPECT_EQ(DsCopyRowsInto(texts, source, 1, 2, &row), kDsTypeMismatch);
  DsFreeColumn(&texts);
  // A source block that cannot be read leaves the length as it was.
  COL* shorter = Floats({0, 0, 0});
  row = 5;
  // One lock succeeds and the next fails. The 12 source values fill two blocks, 8 and 4.
  DsFailAfter(DsFault::kLockBlock, 1);
  EXPECT_EQ(DsCopyRowsInto(shorter, source, 1, 12, &row), kDsInternal);
  DsFailAfter(DsFault::kLockBlock, -1);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(Values(shorter), "0 0 0");
  DsFreeColumn(&shorter);
  DsFreeColumn(&destination);
  DsFreeColumn(&source);
}

TEST_F(RowShifts, SheetCountsAndClears) {
  int16_t sheet = NewSheet("S");
  EXPECT_EQ(DsGetSheetRowCount(sheet), 0);
  EXPECT_EQ(DsRowCopyWidth(sheet, sheet), 0);
  // Columns 1 and 3 get 2 and 6 rows; place 2 stays without a column.
  for (int32_t c : {1, 3}) {
    ASSERT_EQ(DsCreateColumn(sheet, c, 'F'), 0);
    for (int32_t row = 1; row <= c * 2; ++row) DsSetCellFloat(sheet, c, row, float(row));
  }
  ASSERT_EQ(DsSetColumnName(sheet, 3, "long"), 0);
  // Five places with the last column at 3 tell the copy width apart from the column count.
  ASSERT_EQ(DsSetColumnCount(sheet, 5), 0);
  EXPECT_EQ(DsGetSheetRowCount(sheet), 6);       // the longest column
  EXPECT_EQ(DsRowCopyWidth(sheet, sheet), 3);    // up to the last column
  EXPECT_EQ(DsRowCopyWidth(sheet, 999), kDsNoSuchSheet);

  ASSERT_EQ(DsClearColumnValues(sheet, 3), 0);
  EXPECT_TRUE(DsColumnExists(sheet, 3));
  EXPECT_EQ(DsGetColumnLength(sheet, 3), 0);
  EXPECT_EQ(DsFindColumnByName(sheet, "long"), 3);
  EXPECT_EQ(DsClearColumnValues(sheet, 2), kDsNoSuchColumn);

  // The columns and their names go, but the sheet keeps its own name and number.
  ASSERT_EQ(DsClearDataSheet(sheet), 0);
  EXPECT_EQ(DsGetColumnCount(sheet), 0);
  EXPECT_EQ(DsFindColumnByName(sheet, "long"), 0);
  EXPECT_EQ(DsFindSheetByName(main_, "S"), sheet);
  EXPECT_EQ(DsClearDataSheet(999), kDsNoSuchSheet);
}

TEST_F(RowShifts, ColumnsOfRefsAndNames) {
  int16_t sheet = NewSheet("S");
  ASSERT_EQ(DsCreateColumn(sheet, 1, 'F'), 0);
  DsSetCellFloat(sheet, 1, 1, 1);
  ASSERT_EQ(DsCreateColumn(sheet, 2, 'F'), 0);
  ASSERT_EQ(DsSetColumnName(sheet, 1, "x"), 0);
  ColumnRefList* refs = DsRefsInSheet(sheet, 3);
  ColumnList* list = DsColumnsOfRefs(refs);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->columns[0], DsGetColumn(sheet, 1));
  // A column without values and a place without a column both give null, and still count.
  EXPECT_EQ(list->columns[1], nullptr);
  EXPECT_EQ(list->columns[2], nullptr);
  DsFreeColumnList(&list);
  DsFreeColumnRefList(refs);

  EXPECT_EQ(DsNameColumn(sheet, 2, "x"), 0);  // taken by column 1: stays unnamed
  char name[kDsNameSize] = "?";
  DsGetColumnName(sheet, 2, name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(DsNameColumn(sheet, 2, "y"), 0);
  DsGetColumnName(sheet, 2, name);
  EXPECT_STREQ(name, "y");

  int32_t block = -1, position = -1;
  // With 8 floats a block, row 9 is (9 - 1) / 8 = block 1, position 0.
  COL* column = Floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(DsLocateRow(column, 9, &block, &position), 0);
  EXPECT_EQ(block, 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(DsLocateRow(column, 10, &block, &position), kDsBadRow);
  DsFreeColumn(&column);
}

}  // namespace
