/*
 * Checks the two growing lists: one holds sheet and column numbers, the other column handles. Both
 * are filled past their first capacity, and the first is also made to fail an allocation, after
 * which it must still hold its entries and accept the same entry again.
 */
#include <gtest/gtest.h>

#include "dsys_fixture.h"

namespace {

TEST_F(DsTest, ColumnRefListGrowsAndKeepsItsEntries) {
  ColumnRefList* list = DsNewColumnRefList(2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 2);
  for (int16_t i = 0; i < 25; ++i) ASSERT_EQ(DsAddColumnRef(list, 8192 + i, i + 1), 0);
  EXPECT_EQ(list->count, 25);
  EXPECT_GE(list->capacity, 25);
  for (int16_t i = 0; i < 25; ++i) {
    EXPECT_EQ(list->sheets[i], 8192 + i);
    EXPECT_EQ(list->columns[i], i + 1);
  }

  // A full list that cannot grow keeps what it holds.
  ColumnRefList* full = DsNewColumnRefList(1);
  ASSERT_EQ(DsAddColumnRef(full, 1, 1), 0);
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsAddColumnRef(full, 1, 2), kDsOutOfMemory);
  EXPECT_EQ(full->count, 1);
  EXPECT_EQ(DsAddColumnRef(full, 1, 2), 0);
  EXPECT_EQ(full->columns[1], 2);
  // 40000 does not fit an int16_t, the width of the sheet numbers used here, and is refused.
  EXPECT_EQ(DsAddColumnRef(full, 40000, 1), kDsInternal);

  DsFreeColumnRefList(list);
  DsFreeColumnRefList(full);
  DsFreeColumnRefList(nullptr);
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsNewColumnRefList(4), nullptr);
}

TEST_F(DsTest, ColumnListHoldsHandlesWithoutUses) {
  COL* a = DsNewVector(1, 'F');
  COL* b = DsNewVector(2, 'S');
  ColumnList* list = DsNewColumnList(0);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(DsAppendToColumnList(list, i % 2 ? b : a), 0);
  EXPECT_EQ(list->count, 10);
  EXPECT_EQ(list->columns[9], b);
  // Five of the ten entries point to this column, yet its use count stays 1, so freeing the list
  // must leave the column alive.
  EXPECT_EQ(a->useCount, 1);
  DsFreeColumnList(&list);
  EXPECT_EQ(list, nullptr);
  DsFreeColumnList(&list);
  EXPECT_EQ(a->length, 1);
  DsFreeColumn(&a);
  DsFreeColumn(&b);
}

}  // namespace
