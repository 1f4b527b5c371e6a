/*
 * Tests the walks that go over columns block by block: counting, copying into matrices and back,
 * masks, sequences and fills, along with the creation of the matrices themselves. Walks and
 * kernels share g_elementLoop, which names the source and mask columns and the current block, so a
 * walk started inside another must put back what it changes. Failures show as a null result with a
 * code, as a count of -1, or as a message caught by MessageCapture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "column_support.h"
#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "support/message_capture.h"

namespace {

const float M = UtlMissingValue();

using ColumnWalks = ColumnTest;

TEST(FloatMatrix, SizesAreNoLongerCutAt16382Values) {
  FLOATMAT* big = NewFLOATMAT(16383, 1);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->rows, 16383);
  FreeFLOATMAT(&big);
  EXPECT_EQ(big, nullptr);
  // A matrix without rows is a valid object and keeps its column count.
  FLOATMAT* empty = NewFLOATMAT(0, 5);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->cols, 5);
  FreeFLOATMAT(&empty);
  // The first call has set the pointer to null, so this one checks that freeing a null matrix is
  // accepted.
  FreeFLOATMAT(&empty);
  EXPECT_EQ(NewFLOATMAT(-1, 1), nullptr);
  // The product, 2 to the power 40, does not fit in 32 bits; the request must fail and not wrap
  // round to a small size.
  EXPECT_EQ(NewFLOATMAT(1 << 20, 1 << 20), nullptr);
}

TEST_F(ColumnWalks, NonMissingValuesCrossBlocksInOrder) {
  std::vector<float> values;
  std::vector<float> kept;
  for (int i = 0; i < 30; ++i) {
    // The rows 1, 5, 9 and so on up to 29 are missing, which leaves 22 of 30 spread over four
    // blocks.
    bool missing = i % 4 == 1;
    values.push_back(missing ? M : float(i));
    if (!missing) kept.push_back(float(i));
  }
  COL* column = FloatColumn(values);
  EXPECT_EQ(CountValidInCOL(column), int32_t(kept.size()));
  int16_t code = 0;
  FLOATMAT* matrix = COLToFLOATMATNoMissing(column, &code);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(matrix->rows, int32_t(kept.size()));
  EXPECT_EQ(std::vector<float>(matrix->Values(), matrix->Values() + matrix->rows), kept);
  // And back into a column.
  COL* back = FLOATMATToCOL(matrix, &code);
  ExpectValues(back, kept);
  FreeFLOATMAT(&matrix);
  DsFreeColumn(&back);
  DsFreeColumn(&column);
}

TEST_F(ColumnWalks, AllMissingGivesAnEmptyMatrixAndTextIsRefused) {
  COL* missing = FloatColumn({M, M, M});
  int16_t code = 0;
  // A column with no valid value still gives a matrix, with 0 rows and 1 column; a null result is
  // kept for refused columns.
  FLOATMAT* matrix = COLToFLOATMATNoMissing(missing, &code);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->rows, 0);
  EXPECT_EQ(matrix->cols, 1);
  FreeFLOATMAT(&matrix);
  COL* text = DsNewVector(3, 'S');
  EXPECT_EQ(COLToFLOATMATNoMissing(text, &code), nullptr);
  EXPECT_EQ(code, 195);
  // Reset, so that the second 195 must come from the null column and not from the text column
  // before it.
  code = 0;
  EXPECT_EQ(COLToFLOATMATNoMissing(nullptr, &code), nullptr);
  EXPECT_EQ(code, 195);
  DsFreeColumn(&missing);
  DsFreeColumn(&text);
}

TEST_F(ColumnWalks, CopyUnderAMask) {
  COL* values = FloatColumn({7, 8, 9});
  COL* mask = FloatColumn({1, 0, 1});
  int16_t code = 0;
  // The 2 is the number of nonzero mask rows, which the caller has to know beforehand.
  FLOATMAT* matrix = COLToFLOATMATByMask(values, mask, 2, &code);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->Values()[0], 7.0f);
  EXPECT_EQ(matrix->Values()[1], 9.0f);
  FreeFLOATMAT(&matrix);
  DsFreeColumn(&values);
  DsFreeColumn(&mask);

  const float block[] = {7, 8, 9};
  float out[3] = {};
  float* cursor = out;
  int32_t written = 0;
  // This kernel takes no mask: it repeats the first value of the block, 7, over all three places
  // and moves the cursor past them.
  FillWithFirstValue(block, &cursor, nullptr, &written, 3);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(cursor, out + 3);
  for (float v : out) EXPECT_EQ(v, 7.0f);
  // An unordered mask value leaves its row out.
  const float nanMask[] = {std::numeric_limits<float>::quiet_NaN(), 1, 0};
  // written still holds 3 from the call before; the 1 expected below shows that the kernel sets it
  // and does not add to it.
  cursor = out;
  CopyValuesWhereMaskNonzero(block, &cursor, nanMask, &written, 3);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(out[0], 8.0f);
}

TEST_F(ColumnWalks, SequenceAndFill) {
  COL* sequence = NewSequenceCOL(3, 1.0f, 0.5f);
  ExpectValues(sequence, {1.0f, 1.5f, 2.0f});
  DsReleaseObject(&sequence);
  // Summed in double precision: row k is start + k steps, rounded once.
  COL* tenths = NewSequenceCOL(25, 0.0f, 0.1f);
  std::vector<float> v = ValuesOf(tenths);
  // The 25 rows cross block edges, so k has to run on from block to block; adding 0.1f in float
  // row by row would drift away from these values.
  for (int k = 0; k < 25; ++k) EXPECT_EQ(v[size_t(k)], float(k * double(0.1f))) << k;
  FillCOL(tenths, 4.5f);
  ExpectValues(tenths, std::vector<float>(25, 4.5f));
  DsReleaseObject(&tenths);
}

TEST_F(ColumnWalks, ValidRowMaskTakesEveryNaNAndInfinityAsMissing) {
  const float inf = std::numeric_limits<float>::infinity();
  COL* a = FloatColumn({1, M, 3});
  COL* b = FloatColumn({4, 5, inf});
  ColumnList* list = ListOf({a, b});
  // Starts at -1 so that the count checked below must have been written by the call.
  int32_t count = -1;
  int16_t code = 0;
  COL* mask = ValidRowMaskOfCOLs(list, &count, &code);
  EXPECT_EQ(code, 0);
  // The second row falls to the missing value in a and the third to the infinity in b, so one
  // missing cell is enough to clear a row.
  ExpectValues(mask, {1, 0, 0});
  EXPECT_EQ(count, 1);
  DsReleaseObject(&mask);

  COL* text = DsNewVector(3, 'S');
  DsAppendToColumnList(list, text);
  EXPECT_EQ(ValidRowMaskOfCOLs(list, &count, &code), nullptr);
  EXPECT_EQ(code, 195);
  DsFreeColumnList(&list);
  for (COL** c : {&a, &b, &text}) DsFreeColumn(c);
}

TEST_F(ColumnWalks, ValidRowMaskAcrossBlocksAndItsFailures) {
  std::vector<float> x = Counting(20), y = Counting(20);
  x[3] = M;
  // The automatic value counts as missing too, so rows 3 and 17 drop out and 18 remain.
  y[17] = UtlAutoValue();
  COL* a = FloatColumn(x);
  COL* b = FloatColumn(y);
  COL* shorter = FloatColumn(Counting(19));
  ColumnList* list = ListOf({a, b});
  int32_t count = 0;
  int16_t code = 0;
  COL* mask = ValidRowMaskOfCOLs(list, &count, &code);
  std::vector<float> expected(20, 1.0f);
  expected[3] = expected[17] = 0.0f;
  ExpectValues(mask, expected);
  EXPECT_EQ(count, 18);
  DsReleaseObject(&mask);

  // Columns of 20 and 19 rows have no common mask and give 199.
  ColumnList* unequal = ListOf({a, shorter});
  EXPECT_EQ(ValidRowMaskOfCOLs(unequal, &count, &code), nullptr);
  EXPECT_EQ(code, 199);
  code = 0;
  // The next allocation fails, which must end in a null mask and the code 20046.
  UtlFailNextAllocations(1);
  EXPECT_EQ(ValidRowMaskOfCOLs(list, &count, &code), nullptr);
  EXPECT_EQ(code, 20046);
  DsFreeColumnList(&list);
  DsFreeColumnList(&unequal);
  for (COL** c : {&a, &b, &shorter}) DsFreeColumn(c);
}

TEST_F(ColumnWalks, ABreakStopsTheCountWithItsMessage) {
  MessageCapture capture;
  COL* column = FloatColumn(Counting(20));
  // The break is already pending when the count starts; the -1 cannot be mistaken for a count,
  // which is 0 or more.
  UtlRequestUserBreak();
  EXPECT_EQ(CountValidInCOL(column), -1);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 20273);
  EXPECT_EQ(capture.Last().line, kUtlNoPosition);
  DsFreeColumn(&column);
}

TEST_F(ColumnWalks, TwoColumnWalksNeedOneLength) {
  MessageCapture capture;
  COL* a = FloatColumn(Counting(9));
  COL* b = FloatColumn(Counting(8));
  g_elementLoop.source = a;
  g_elementLoop.mask = b;
  int calls = 0;
  // The callback captures nothing, so it reaches the local counter through a static pointer.
  static int* counter;
  counter = &calls;
  ForEachBlockOfTwoCOLs([] { ++*counter; });
  // The lengths 9 and 8 are compared before the first block, so the callback does not run at all
  // and the message is the only result.
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 75);
  DsFreeColumn(&a);
  DsFreeColumn(&b);
}

TEST_F(ColumnWalks, CountNonzeroOfMaskKeepsTheWalkItInterrupts) {
  COL* source = FloatColumn({1, 2});
  COL* mask = FloatColumn({0, 1, M, 0, 0, 0, 0, 0, 1, 0});
  // Only the address of cursor matters: it marks the block pointer of an outer walk.
  float cursor = 0;
  g_elementLoop.source = source;
  g_elementLoop.sourceBlock = &cursor;
  g_elementLoop.mask = mask;
  // The missing value differs from 0 and so counts, together with the two ones: 3. The count walks
  // the mask as a column of its own and then restores the source and the block pointer.
  EXPECT_EQ(CountNonzeroOfMask(), 3);
  EXPECT_EQ(g_elementLoop.source, source);
  EXPECT_EQ(g_elementLoop.sourceBlock, &cursor);
  DsFreeColumn(&source);
  DsFreeColumn(&mask);
}

}  // namespace
