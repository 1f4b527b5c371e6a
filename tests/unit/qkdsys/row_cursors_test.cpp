// Row cursors over one vector or the columns of a list: runs of rows that
// cross blocks of eight floats, positions, copies that keep their values,
// and what a cursor refuses.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "dsys_fixture.h"

namespace {

using Floats = std::vector<float>;

class RowCursors : public DsTest {
 protected:
  // No column exists yet at this point, which the change of block size requires.
  void SetUp() override {
    DsTest::SetUp();
    ASSERT_EQ(DsSetBlockBytes(32), 0);
  }
  // Row i holds from + i, so a value read back tells which row it came from, and an offset such as
  // 100 tells which column.
  static COL* Counting(int32_t n, float from) {
    COL* column = DsNewVector(n, 'F');
    for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(DsSetVectorFloat(column, i, from + float(i)), 0);
    return column;
  }
  // Reads row by row without a cursor, so that what a cursor wrote is checked by another path.
  static Floats Values(const COL* column) {
    Floats values(size_t(column->length));
    for (int32_t i = 1; i <= column->length; ++i) EXPECT_EQ(DsGetVectorFloat(column, i, &values[size_t(i - 1)]), 0);
    return values;
  }
};

TEST_F(RowCursors, RunsOfRowsCrossBlocksSideBySide) {
  COL* a = Counting(20, 0);
  COL* b = Counting(20, 100);
  ColumnList* list = DsNewColumnList(2);
  ASSERT_EQ(DsAppendToColumnList(list, a), 0);
  ASSERT_EQ(DsAppendToColumnList(list, b), 0);
  int status = -1;
  DsRowCursor* cursor = DsOpenListRowCursor(list, &status);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(DsGetCursorRow(cursor), 1);
  ASSERT_EQ(DsSetCursorRow(cursor, 6), 0);
  // Seven rows of two columns: each record holds the value of a, then that of b.
  Floats records(14);
  ASSERT_EQ(DsReadCursorRows(cursor, 7, records.data()), 0);  // rows 6 to 12, over two blocks
  EXPECT_EQ(records, (Floats{6, 106, 7, 107, 8, 108, 9, 109, 10, 110, 11, 111, 12, 112}));
  EXPECT_EQ(DsGetCursorRow(cursor), 13);
  // Written back bit for bit, one row further down, over three blocks.
  records[0] = std::bit_cast<float>(0x7FC00001u);
  // Reading moved the cursor to 13, so it has to be set again before writing.
  ASSERT_EQ(DsSetCursorRow(cursor, 7), 0);
  ASSERT_EQ(DsWriteCursorRows(cursor, 7, records.data()), 0);
  EXPECT_EQ(DsGetCursorRow(cursor), 14);
  Floats after = Values(a);
  // Compared as bits because a NaN never equals itself, and because its low bit must survive the
  // write.
  EXPECT_EQ(std::bit_cast<uint32_t>(after[6]), 0x7FC00001u);
  // Old rows 7 to 12 now stand in rows 8 to 13; row 14 was not written and keeps its 14.
  EXPECT_EQ(Floats(after.begin() + 7, after.begin() + 14), (Floats{7, 8, 9, 10, 11, 12, 14}));
  EXPECT_EQ(Values(b)[12], 112.0f);
  EXPECT_EQ(Values(b)[13], 114.0f);
  DsCloseRowCursor(&cursor);
  EXPECT_EQ(cursor, nullptr);
  DsFreeColumnList(&list);
  DsFreeColumn(&a);
  DsFreeColumn(&b);
}

TEST_F(RowCursors, WritingACopyLeavesTheOriginal) {
  COL* a = Counting(12, 0);
  COL* copy = DsCopyColumn(a);
  int status = 0;
  DsRowCursor* cursor = DsOpenRowCursor(copy, &status);
  const Floats zeros(12, 0.0f);
  // All twelve rows, in two blocks, are still shared with the original, so the write has to
  // unshare both.
  ASSERT_EQ(DsWriteCursorRows(cursor, 12, zeros.data()), 0);
  EXPECT_EQ(Values(copy), zeros);
  EXPECT_EQ(Values(a)[11], 12.0f);
  DsCloseRowCursor(&cursor);
  DsFreeColumn(&copy);
  DsFreeColumn(&a);
}

TEST_F(RowCursors, WhatACursorRefuses) {
  COL* a = Counting(10, 0);
  COL* shorter = Counting(9, 0);
  COL* text = DsNewVector(10, 'S');
  ColumnList* mixed = DsNewColumnList(2);
  ASSERT_EQ(DsAppendToColumnList(mixed, a), 0);
  ASSERT_EQ(DsAppendToColumnList(mixed, shorter), 0);
  int status = 0;
  EXPECT_EQ(DsOpenRowCursor(nullptr, &status), nullptr);
  EXPECT_EQ(status, kDsInternal);
  EXPECT_EQ(DsOpenListRowCursor(nullptr, &status), nullptr);
  EXPECT_EQ(status, kDsInternal);
  EXPECT_EQ(DsOpenRowCursor(text, &status), nullptr);
  EXPECT_EQ(status, kDsTypeMismatch);
  // The columns have 10 and 9 rows; a cursor needs one length for the whole list.
  EXPECT_EQ(DsOpenListRowCursor(mixed, &status), nullptr);
  EXPECT_EQ(status, kDsBadArgument);

  DsRowCursor* cursor = DsOpenRowCursor(a, &status);
  Floats buffer(12, -1.0f);
  // With ten rows the positions run from 1 to 11, so 12 is the first one too far.
  for (int32_t row : {0, -3, 12}) EXPECT_EQ(DsSetCursorRow(cursor, row), kDsBadElement) << row;
  EXPECT_EQ(DsSetCursorRow(cursor, 11), 0);  // just past the end: nothing left
  EXPECT_EQ(DsReadCursorRows(cursor, 0, buffer.data()), 0);
  EXPECT_EQ(DsReadCursorRows(cursor, 1, buffer.data()), kDsBadElement);
  ASSERT_EQ(DsSetCursorRow(cursor, 8), 0);
  // Four rows from row 8 would reach row 11; the read is refused as a whole instead of giving the
  // three rows there are.
  EXPECT_EQ(DsReadCursorRows(cursor, 4, buffer.data()), kDsBadElement);
  EXPECT_EQ(DsReadCursorRows(cursor, -1, buffer.data()), kDsBadElement);
  // A refused read leaves both the position and the buffer as they were.
  EXPECT_EQ(DsGetCursorRow(cursor), 8);
  EXPECT_EQ(buffer[0], -1.0f) << "nothing was read";
  // Makes the next block lock fail, and is set again for the write. Reading reports the failure as
  // kDsInternal, writing as kDsOutOfMemory.
  DsFailAfter(DsFault::kLockBlock, 0);
  EXPECT_EQ(DsReadCursorRows(cursor, 2, buffer.data()), kDsInternal);
  DsFailAfter(DsFault::kLockBlock, 0);
  EXPECT_EQ(DsWriteCursorRows(cursor, 2, buffer.data()), kDsOutOfMemory);
  DsCloseRowCursor(&cursor);
  DsCloseRowCursor(&cursor);  // a null cursor is taken
  DsFreeColumnList(&mixed);
  for (COL** c : {&a, &shorter, &text}) DsFreeColumn(c);
}

}  // namespace
