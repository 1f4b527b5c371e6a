/*
 * Tests the error log of the numerics work record and the allocator for work arrays.
 * NumReportError fills errorTable from the front with the code, raised by an amount that depends
 * on its kind, and moves errorWord to -1 for a warning or to 1 for an error, which a later warning
 * does not lower. The array tests make allocations fail on purpose, and UtlFailAllocationAt(0)
 * switches that off again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "numerics/num_frame.h"
#include "numerics_support.h"

namespace {

TEST(NumReportError, WarningThenErrorRaisesTheWordAndKeepsBothCodes) {
  ScopedNumericsWork work;
  NumReportError('W', 7, "smooth", 10);
  EXPECT_EQ(work->errorWord, -1);
  NumReportError('E', 50, "smooth", 11);
  EXPECT_EQ(work->errorWord, 1);
  EXPECT_EQ(work->errorTable[0].code, 7);
  // Kind E adds 1000 to the code, so 50 is stored as 1050; a warning's code is stored as passed.
  EXPECT_EQ(work->errorTable[1].code, 1050);
  EXPECT_EQ(work->errorTable[2].code, 0);
}

TEST(NumReportError, AWarningAfterAnErrorLeavesTheWordAtOne) {
  ScopedNumericsWork work;
  NumReportError('E', 50, "gclow", 1);
  NumReportError('W', 3, "gclow", 2);
  EXPECT_EQ(work->errorWord, 1);
}

TEST(NumReportError, KindsRaiseTheirCodes) {
  struct Case {
    char kind;
    int16_t code;
    int16_t stored;
    int16_t word;
  };
  // F adds 2000 and N adds 3000, and both set the word. The unknown kind X is still logged, with
  // its code unchanged, but leaves the word at 0.
  const Case cases[] = {{'F', 9, 2009, 1}, {'F', 12, 2012, 1}, {'F', 13, 2013, 1},
                        {'N', 4, 3004, 1}, {'X', 4, 4, 0}};
  for (const Case& c : cases) {
    ScopedNumericsWork work;
    NumReportError(c.kind, c.code, "r3plt", 5);
    EXPECT_EQ(work->errorTable[0].code, c.stored) << c.kind;
    EXPECT_EQ(work->errorWord, c.word) << c.kind;
  }
}

TEST(NumReportError, ASixthEventOnlyMovesTheWord) {
  ScopedNumericsWork work;
  for (int i = 1; i <= 5; ++i) NumReportError('W', static_cast<int16_t>(i), "rfit", static_cast<int16_t>(i));
  // Five warnings have filled the table. This copy shows that the sixth event overwrites none of
  // them, though it still raises the word from -1 to 1.
  NumericsWork before = *work;
  NumReportError('E', 50, "rfit", 99);
  EXPECT_EQ(work->errorWord, 1);
  EXPECT_EQ(std::memcmp(work->errorTable, before.errorTable, sizeof before.errorTable), 0);
}

TEST(NumReportError, ModuleNamesKeepTheirBaseAndAreAlwaysTerminated) {
  struct Case {
    const char* passed;
    const char* stored;
  };
  // Directory and drive are dropped, then at most 12 characters are kept; a null name is stored as
  // empty.
  const Case cases[] = {{"C:\\src\\smooth.c", "smooth.c"},
                        {"D:smooth", "smooth"},
                        {"averyverylongname", "averyverylon"},
                        {"exactly12chr", "exactly12chr"},
                        {nullptr, ""}};
  for (const Case& c : cases) {
    ScopedNumericsWork work;
    // Filled with x so that the terminator at index 12 has to come from the call and not from a
    // record that was zero already.
    std::memset(work->errorTable[0].module, 'x', sizeof work->errorTable[0].module);
    NumReportError('W', 1, c.passed, 321);
    const NumErrorEntry& entry = work->errorTable[0];
    EXPECT_STREQ(entry.module, c.stored);
    EXPECT_EQ(entry.module[12], '\0');
    EXPECT_EQ(entry.line, 321);
  }
}

TEST(NumReportError, WithoutAWorkRecordNothingHappens) {
  NumericsWork* saved = UtlGetTaskData()->pSharedContext;
  // The pointer belongs to the task, not to this test, so it is put back right after the call.
  UtlGetTaskData()->pSharedContext = nullptr;
  NumReportError('E', 50, "smooth", 1);
  UtlGetTaskData()->pSharedContext = saved;
}

TEST(WorkArrays, AllocZeroedClearsAndRefusesOverflowingProducts) {
  auto* block = static_cast<unsigned char*>(NumAllocZeroed(7, 3));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(block[i], 0);
  NumFree(&block);
  EXPECT_EQ(block, nullptr);
  NumFree(&block);  // null: nothing
  // 70000 x 4 is past what 16 bits held and must not wrap.
  void* wide = NumAllocZeroed(70000, 4);
  // In 16 bits the 280000 bytes would have come out as 17856.
  EXPECT_NE(wide, nullptr);
  NumFree(&wide);
  EXPECT_EQ(NumAllocZeroed(SIZE_MAX / 2, 4), nullptr);
  // 2^40 bytes fit a 64-bit size_t but are 0 in 32 bits; the request is refused as well.
  EXPECT_EQ(NumAllocZeroed(1u << 20, 1u << 20), nullptr);
}

TEST(WorkArrays, ArraySetIsNullTerminatedAndAllOrNothing) {
  void** empty = NumAllocArraySet(0, 10, 4);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], nullptr);
  EXPECT_EQ(NumFreeArraySet(empty), 0);

  void** set = NumAllocArraySet(3, 5, 4);
  ASSERT_NE(set, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(set[i], nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(static_cast<float*>(set[i])[k], 0.0f);
  }
  // NumFreeArraySet gets no count, so this null marks the end of the set.
  EXPECT_EQ(set[3], nullptr);
  NumFreeArraySet(set);

  // The table and each of the three arrays in turn failing leave nothing
  // behind (the leak checker watches).
  for (int k = 1; k <= 4; ++k) {
    UtlFailAllocationAt(k);
    EXPECT_EQ(NumAllocArraySet(3, 5, 4), nullptr) << k;
    UtlFailAllocationAt(0);
  }
  EXPECT_EQ(NumFreeArraySet(nullptr), 0);
}

TEST(WorkArrays, ResizeKeepsTheContents) {
  auto* block = static_cast<int*>(NumAllocZeroed(2, sizeof(int)));
  block[1] = 42;
  block = static_cast<int*>(NumResize(block, 100 * sizeof(int)));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[1], 42);
  NumFree(&block);
}

}  // namespace
