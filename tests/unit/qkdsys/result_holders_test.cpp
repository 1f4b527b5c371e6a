// Result holders: the columns a plot's computation gathers, each a copy of
// its own.
#include <gtest/gtest.h>

#include <vector>

#include "dsys_fixture.h"

namespace {

TEST_F(DsTest, AHolderKeepsCopiesThatGrowWithoutTheirSources) {
  COL* a = FloatColumn({1, 2});
  COL* b = FloatColumn({3});
  ColumnList* list = DsNewColumnList(3);
  DsAppendToColumnList(list, a);
  DsAppendToColumnList(list, nullptr);  // a place without values
  DsAppendToColumnList(list, b);
  DsResultHolder* holder = DsNewResultHolder(list);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->columns->count, 2);
  EXPECT_NE(holder->columns->columns[0], a);
  EXPECT_EQ(a->useCount, 1);
  ASSERT_EQ(DsConcatColumns(holder->columns->columns[0], b), 0);
  EXPECT_EQ(ColumnValues(holder->columns->columns[0]), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ColumnValues(a), (std::vector<float>{1, 2}));

  // Joined: copies of the list's columns after the holder's, its own too.
  ASSERT_EQ(DsJoinResultHolder(holder, list), 0);
  ASSERT_EQ(DsJoinResultHolder(holder, holder->columns), 0);
  ASSERT_EQ(holder->columns->count, 8);
  EXPECT_EQ(ColumnValues(holder->columns->columns[7]), (std::vector<float>{3}));
  EXPECT_EQ(DsJoinResultHolder(holder, nullptr), 0);
  EXPECT_EQ(DsJoinResultHolder(nullptr, list), kDsInternal);

  DsFreeResultHolder(&holder);
  EXPECT_EQ(holder, nullptr);
  DsFreeResultHolder(&holder);
  DsFreeResultHolder(nullptr);
  DsFreeColumnList(&list);
  DsFreeColumn(&a);
  DsFreeColumn(&b);
}

TEST_F(DsTest, AHolderStartsEmptyAndAFailedJoinLeavesItAsItWas) {
  DsResultHolder* holder = DsNewResultHolder(nullptr);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->columns->count, 0);
  COL* a = FloatColumn({1});
  ColumnList* list = DsNewColumnList(2);
  DsAppendToColumnList(list, a);
  DsAppendToColumnList(list, a);
  ASSERT_EQ(DsJoinResultHolder(holder, list), 0);
  ASSERT_EQ(holder->columns->count, 2);
  // The first copy, or a later allocation, cannot be had: the copies made
  // go again.
  for (int at : {1, 2, 3}) {
    UtlFailAllocationAt(at);
    EXPECT_EQ(DsJoinResultHolder(holder, list), kDsOutOfMemory) << at;
    UtlFailAllocationAt(0);
    EXPECT_EQ(holder->columns->count, 2) << at;
  }
  EXPECT_EQ(a->useCount, 1);
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsNewResultHolder(list), nullptr);
  UtlFailNextAllocations(0);
  DsFreeResultHolder(&holder);
  DsFreeColumnList(&list);
  DsFreeColumn(&a);
}

}  // namespace
