/*
 * Checks the statistics of float columns (median, valid count, extremes, sums, moment matrices,
 * correlation) and the completion of a four-member sequence. The block kernels take their column
 * from the shared g_elementLoop and leave their totals there, so a test sets the source and clears
 * the totals before it starts ForEachBlockOfSourceCOL. The other functions return their result and
 * report a refusal through a code, which the tests set back to 0 where a later check could
 * otherwise see an old value.
 */
#include <gtest/gtest.h>

#include "column_support.h"
#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "numerics/double_matrix.h"
#include "numerics/regression.h"
#include "numerics/sequence_completion.h"

namespace {

const float M = UtlMissingValue();

using ColumnStats = ColumnTest;

TEST_F(ColumnStats, Median) {
  struct Case {
    std::vector<float> values;
    float median;
  };
  // An even number of valid values gives the mean of the middle two: 2 and 3 give 2.5. The last
  // case has the values 1 to 10 in mixed order with two missing ones between them, spread over two
  // blocks, so the median is (5 + 6) / 2 = 5.5.
  const Case cases[] = {
      {{1, 2, 3, 4}, 2.5f},
      {{3, 1, 2}, 2.0f},
      {{7}, 7.0f},  // one value is its own median
      {{M, 7, M}, 7.0f},
      {{9, M, 1, 5, M, 3, 7, 2, 8, 6, 4, 10}, 5.5f},
  };
  for (const Case& c : cases) {
    COL* column = FloatColumn(c.values);
    int16_t code = 0;
    EXPECT_EQ(MedianOfCOL(column, &code), c.median) << c.values.size();
    EXPECT_EQ(code, 0);
    DsFreeColumn(&column);
  }
  // An empty column and one with nothing but missing values both have a missing median.
  for (const std::vector<float>& none : {std::vector<float>{}, {M, M}}) {
    COL* column = FloatColumn(none);
    int16_t code = 0;
    EXPECT_TRUE(UtlIsMissing(MedianOfCOL(column, &code)));
    DsFreeColumn(&column);
  }
  COL* text = DsNewVector(2, 'S');
  int16_t code = 0;
  EXPECT_TRUE(UtlIsMissing(MedianOfCOL(text, &code)));
  EXPECT_EQ(code, 195);
  DsFreeColumn(&text);
}

TEST_F(ColumnStats, ValidCountsWhatIsNotMissing) {
  COL* column = FloatColumn({1, M, 3, 4, M, 6, 7, 8, M, 10});
  // Ten rows with three missing leave 7; the last two rows lie in a second block, so the count has
  // to carry over.
  g_elementLoop.source = column;
  g_elementLoop.count = 0;
  ForEachBlockOfSourceCOL(CountOfBlock);
  EXPECT_EQ(g_elementLoop.count, 7);
  DsFreeColumn(&column);
}

TEST_F(ColumnStats, MinimumAndMaximum) {
  COL* column = FloatColumn({5, M, -2.5f, 8, M, 3, 12, -1, 0, 11.5f});
  EXPECT_EQ(GetCOLMin(column), -2.5f);
  EXPECT_EQ(GetCOLMax(column), 12.0f);
  DsFreeColumn(&column);
  // Without a valid value the two results are bit patterns that differ only in the sign: positive
  // for the minimum, negative for the maximum.
  COL* none = FloatColumn({M, M, M, M, M, M, M, M, M});
  EXPECT_EQ(UtlFloatBits(GetCOLMin(none)), 0x7F7D8774u);
  EXPECT_EQ(UtlFloatBits(GetCOLMax(none)), 0xFF7D8774u);
  DsFreeColumn(&none);
}

TEST_F(ColumnStats, MinimumAndMaximumUnderAMask) {
  COL* column = FloatColumn({5, 40, -2.5f, 8, 1, 3, 12, -7, 0, 11.5f});
  // The mask leaves out 40, 12 and -7, among them the true extremes, so a walk that ignored it
  // would return -7 and 40.
  COL* mask = FloatColumn({1, 0, 1, 1, 1, 1, 0, 0, 1, 1});
  float min = 0, max = 0;
  MinMaxUnderMask(column, mask, &min, &max);
  EXPECT_EQ(min, -2.5f);
  EXPECT_EQ(max, 11.5f);
  // With no row selected, both results are the marker patterns, compared as bits.
  FillCOL(mask, 0.0f);
  MinMaxUnderMask(column, mask, &min, &max);
  EXPECT_EQ(UtlFloatBits(min), kNoMinimumBits);
  EXPECT_EQ(UtlFloatBits(max), kNoMaximumBits);
  DsFreeColumn(&column);
  DsFreeColumn(&mask);
}

TEST_F(ColumnStats, SumKernels) {
  COL* column = FloatColumn({1, 2, M, 3, 4, 5, 6, 7, 8, 9});
  g_elementLoop.source = column;
  g_elementLoop.count = 0;
  g_elementLoop.sum = g_elementLoop.sumSquares = 0;
  // The missing row counts neither in the number nor in the sums: 1 to 9 give 9 values, sum 45 and
  // sum of squares 285.
  ForEachBlockOfSourceCOL(SumAndSquaresOfBlock);
  EXPECT_EQ(g_elementLoop.count, 9);
  EXPECT_EQ(g_elementLoop.sum, 45.0);
  EXPECT_EQ(g_elementLoop.sumSquares, 285.0);
  DsFreeColumn(&column);
}

// The one-pass polynomial builder and the general builder over the power
// columns give the same moments; rows with a missing value do not count.
TEST_F(ColumnStats, PolynomialMomentsMatchThoseOfThePowerColumns) {
  std::vector<float> x, x2, x3, y;
  for (int i = 0; i < 21; ++i) {
    // v runs from -3 to 7 in halves, so its powers are exact in float and both builders start from
    // the same numbers.
    float v = 0.5f * float(i) - 3.0f;
    x.push_back(v), x2.push_back(v * v), x3.push_back(v * v * v), y.push_back(2 - v + 0.25f * v * v * v);
  }
  // One missing y takes its whole row out, which leaves 20 of the 21 rows.
  y[5] = M;
  COL* cx = FloatColumn(x);
  COL* cx2 = FloatColumn(x2);
  COL* cx3 = FloatColumn(x3);
  COL* cy = FloatColumn(y);
  ColumnList* all = ListOf({cx, cx2, cx3, cy});
  int32_t rows = 0;
  int16_t code = 0;
  COL* mask = ValidRowMaskOfCOLs(all, &rows, &code);
  EXPECT_EQ(rows, 20);
  DoubleMatrix* general = BuildMomentMatrix(all, mask, &code);
  DoubleMatrix* poly = BuildPolyMomentMatrix(cx, cy, mask, 3, &code);
  ASSERT_EQ(code, 0);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(poly, nullptr);
  // Order 3 gives five rows and columns: the constant, three powers of x and y. Element (0, 0) is
  // the sum of ones over the valid rows, hence 20.
  ASSERT_EQ(poly->rows, 5);
  EXPECT_EQ(poly->At(0, 0), 20.0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(poly->At(i, j), general->At(i, j), 1e-9 * (1 + std::fabs(general->At(i, j))));
  FreeDoubleMatrix(&general);
  FreeDoubleMatrix(&poly);

  // A null column is refused with 158 and a text column with 195; in both cases no matrix is
  // returned.
  ColumnList* withNull = ListOf({cx, nullptr, cy});
  EXPECT_EQ(BuildMomentMatrix(withNull, mask, &code), nullptr);
  EXPECT_EQ(code, 158);
  code = 0;
  COL* text = DsNewVector(21, 'S');
  ColumnList* withText = ListOf({cx, text});
  EXPECT_EQ(BuildMomentMatrix(withText, mask, &code), nullptr);
  EXPECT_EQ(code, 195);
  code = 0;
  EXPECT_EQ(BuildPolyMomentMatrix(nullptr, cy, mask, 2, &code), nullptr);
  EXPECT_EQ(code, 158);

  for (ColumnList** l : {&all, &withNull, &withText}) DsFreeColumnList(l);
  for (COL** c : {&cx, &cx2, &cx3, &cy, &mask, &text}) DsFreeColumn(c);
}

TEST_F(ColumnStats, CorrelationOfTwoColumns) {
  // The missing value in a also drops the 1 in b, the one value off the line b = 2a, so the
  // correlation is 1.
  COL* a = FloatColumn({1, 2, 3, 4, M, 6, 7, 8, 9, 10});
  COL* b = FloatColumn({2, 4, 6, 8, 1, 12, 14, 16, 18, 20});
  COL* flat = FloatColumn(std::vector<float>(10, 3.0f));
  int16_t code = 0;
  EXPECT_NEAR(CorrelationOfTwoCOLs(a, b, &code), 1.0, 1e-12);
  EXPECT_EQ(code, 0);
  // A constant column has no variance to divide by: the result is missing and the code 210.
  EXPECT_TRUE(IsMissingDouble(CorrelationOfTwoCOLs(a, flat, &code)));
  EXPECT_EQ(code, 210);
  for (COL** c : {&a, &b, &flat}) DsFreeColumn(c);
}

TEST(CompleteSequenceSpec, ComputesTheAutoMember) {
  const float A = UtlAutoValue();
  struct Case {
    float sequence[4];
    int member;
    float value;
  };
  // The members are count, from, to and step, and member is the index of the automatic one. A
  // count is 1 + (to - from) / step and is not rounded: 0 to 10 by 3 gives 4.333. An end is from +
  // (count - 1) * step: 0 + 4 * 2 = 8.
  const Case cases[] = {{{A, 0, 10, 3}, 0, 1 + 10.0f / 3}, {{5, 0, A, 2}, 2, 8},
                        {{5, A, 8, 2}, 1, 0},              {{5, 0, 8, A}, 3, 2},
                        {{A, 10, 0, -2.5f}, 0, 5}};
  for (const Case& c : cases) {
    FLOATMAT* sequence = NewFLOATMAT(4, 1);
    std::copy(c.sequence, c.sequence + 4, sequence->Values());
    int16_t code = 0;
    EXPECT_EQ(CompleteSequenceSpec(sequence, &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(sequence->Values()[c.member], c.value);
    FreeFLOATMAT(&sequence);
  }
}

TEST(CompleteSequenceSpec, Failures) {
  const float A = UtlAutoValue();
  struct Case {
    int rows, cols;
    float sequence[4];
    int16_t code;
  };
  // The codes tell the reasons apart: 341 for a count of 1, 342 for a step of 0, 343 for equal
  // ends, 344 for a step that leads away from the end, 345 unless exactly one member is automatic,
  // and 75 for a matrix that is not 4 by 1.
  const Case cases[] = {{4, 1, {1, 0, A, 2}, 341}, {4, 1, {A, 0, 10, 0}, 342}, {4, 1, {A, 3, 3, 1}, 343},
                        {4, 1, {5, 3, 3, A}, 343}, {4, 1, {A, 0, 10, -1}, 344}, {4, 1, {5, 0, 10, 2}, 345},
                        {4, 1, {5, A, A, 2}, 345}, {2, 2, {5, 0, A, 2}, 75}};
  for (const Case& c : cases) {
    FLOATMAT* sequence = NewFLOATMAT(c.rows, c.cols);
    std::copy(c.sequence, c.sequence + 4, sequence->Values());
    int16_t code = 0;
    EXPECT_EQ(CompleteSequenceSpec(sequence, &code), 0);
    EXPECT_EQ(code, c.code);
    FreeFLOATMAT(&sequence);
  }
}

}  // namespace
