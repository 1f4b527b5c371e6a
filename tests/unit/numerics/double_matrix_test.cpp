/*
 * Tests creation, inversion, correlation, element-wise work, sub-matrices and quadratic forms on
 * DoubleMatrix, whose elements are given and checked row by row. Matrices that come back belong to
 * the caller, and Owned frees them even when an assertion leaves a test early. Operations that
 * take an int16_t pointer put their error code there, so tests clear it before a call whose code
 * they check after an earlier failure. NewDoubleMatrix raises a message instead, which a
 * MessageCapture picks up.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "numerics/double_matrix.h"
#include "numerics_support.h"
#include "support/message_capture.h"

namespace {

// Owns a matrix for the length of a test.
struct Owned {
  DoubleMatrix* m = nullptr;
  Owned(DoubleMatrix* matrix = nullptr) : m(matrix) {}
  ~Owned() { FreeDoubleMatrix(&m); }
  // Two owners of one pointer would free the same matrix twice.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  DoubleMatrix* operator->() const { return m; }
  // Lets an Owned be passed straight to the matrix routines while it keeps ownership.
  operator DoubleMatrix*() const { return m; }
};

DoubleMatrix* Make(int rows, int cols, std::initializer_list<double> values) {
  std::vector<double> v(values);
  return DoubleMatrixFromArray(v.data(), rows, cols);
}

void ExpectElements(const DoubleMatrix* m, std::initializer_list<double> expected, double tolerance = 1e-12) {
  ASSERT_NE(m, nullptr);
  // Only the number of elements is compared, not the shape: a 1 by 3 and a 3 by 1 result both
  // match three values.
  ASSERT_EQ(int(m->rows) * m->cols, int(expected.size()));
  int k = 0;
  for (double e : expected) {
    if (IsMissingDouble(e)) EXPECT_TRUE(IsMissingDouble(m->data[k])) << k;
    else EXPECT_NEAR(m->data[k], e, tolerance) << k;
    ++k;
  }
}

// The moment matrix of the variables x[0], x[1], ... over their rows.
DoubleMatrix* Moments(const std::vector<std::vector<double>>& x) {
  int p = int(x.size());
  DoubleMatrix* m = FilledDoubleMatrix(p + 1, p + 1, 0.0);
  for (size_t r = 0; r < x[0].size(); ++r) {
    // The leading 1 stands for a constant variable, so element (0, 0) becomes the row count and
    // the rest of row 0 the sums. For {1, 2, 3} and {2, 4, 6} the rows are 3 6 12, 6 14 28 and 12
    // 28 56.
    std::vector<double> v{1.0};
    for (const auto& column : x) v.push_back(column[r]);
    for (int i = 0; i <= p; ++i)
      for (int j = 0; j <= p; ++j) m->At(i, j) += v[i] * v[j];
  }
  return m;
}

TEST(DoubleMatrix, TheElementLimitIs8190) {
  MessageCapture capture;
  // 91 * 90 is exactly 8190, while 91 * 91 = 8281 is over the limit.
  Owned ok(NewDoubleMatrix(91, 90));
  EXPECT_NE(ok.m, nullptr);
  EXPECT_EQ(capture.Count(), 0u);
  EXPECT_EQ(NewDoubleMatrix(91, 91), nullptr);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 203);
  EXPECT_EQ(capture.Last().line, kUtlNoPosition);
}

TEST(DoubleMatrix, NoMemoryReports20046AndLeavesNothing) {
  // A matrix takes two blocks, so each of them fails once. When the second fails, the first has to
  // be given back.
  for (int k = 1; k <= 2; ++k) {
    MessageCapture capture;
    UtlFailAllocationAt(k);
    EXPECT_EQ(NewDoubleMatrix(3, 3), nullptr);
    UtlFailAllocationAt(0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Last().number, 20046);
  }
}

TEST(DoubleMatrix, AZeroRowMatrixIsValidAndEmpty) {
  Owned empty(NewDoubleMatrix(0, 4));
  ASSERT_NE(empty.m, nullptr);
  Owned copy(CopyDoubleMatrix(empty));
  ASSERT_NE(copy.m, nullptr);
  EXPECT_EQ(copy->rows, 0);
  EXPECT_EQ(copy->cols, 4);
}

TEST(DoubleMatrix, InverseAndDeterminant) {
  struct Case {
    std::initializer_list<double> a;
    std::initializer_list<double> inverse;
    double determinant;
  };
  // The second matrix has a zero in the first pivot position and needs a row exchange; its
  // determinant of -1 shows that the sign follows the exchange. The third has 4 * 6 - 7 * 2 = 10,
  // so its inverse is {6, -7, -2, 4} / 10.
  const Case cases[] = {{{2, 0, 0, 4}, {0.5, 0, 0, 0.25}, 8.0}, {{0, 1, 1, 0}, {0, 1, 1, 0}, -1.0},
                        {{4, 7, 2, 6}, {0.6, -0.7, -0.2, 0.4}, 10.0}};
  for (const Case& c : cases) {
    Owned a(Make(2, 2, c.a));
    double det = 0;
    int16_t code = 0;
    Owned inverse(InvertDoubleMatrix(a, &det, &code));
    EXPECT_EQ(code, 0);
    ExpectElements(inverse, c.inverse);
    EXPECT_NEAR(det, c.determinant, 1e-12);
  }
}

TEST(DoubleMatrix, InverseLeavesItsOperandAlone) {
  Owned a(Make(2, 2, {4, 7, 2, 6}));
  double det;
  int16_t code = 0;
  Owned inverse(InvertDoubleMatrix(a, &det, &code));
  ExpectElements(a, {4, 7, 2, 6}, 0);
}

// A zero row, and rows that are multiples or sums of others, are singular:
// none of them is solved with a made-up pivot.
TEST(DoubleMatrix, SingularMatricesGive201) {
  struct Case {
    int n;
    std::initializer_list<double> a;
  };
  // In the third case row 3 is the sum of rows 1 and 2. In the fourth the first pivot is found
  // only in row 3, and the two rows left are multiples of each other.
  const Case cases[] = {
      {2, {1, 2, 0, 0}},
      {2, {1, 2, 2, 4}},
      {3, {1, 2, 3, 4, 5, 6, 5, 7, 9}},
      {3, {0, 0, 1, 0, 0, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Owned a(Make(c.n, c.n, c.a));
    double det;
    int16_t code = 0;
    Owned result(InvertDoubleMatrix(a, &det, &code));
    EXPECT_EQ(code, 201) << *c.a.begin();
  }
}

TEST(DoubleMatrix, InverseOfANonSquareMatrixIs75) {
  Owned a(Make(2, 3, {1, 2, 3, 4, 5, 6}));
  double det;
  int16_t code = 0;
  EXPECT_EQ(InvertDoubleMatrix(a, &det, &code), nullptr);
  EXPECT_EQ(code, 75);
}

TEST(DoubleMatrix, InverseWithoutMemoryForATemporaryStillHandsBackItsResult) {
  MessageCapture capture;
  Owned a(Make(2, 2, {2, 0, 0, 4}));
  double det;
  int16_t code = 0;
  // The copy and the result (two blocks each) succeed, a temporary fails.
  UtlFailAllocationAt(5);
  Owned result(InvertDoubleMatrix(a, &det, &code));
  UtlFailAllocationAt(0);
  // The error code comes together with a non-null result, so a null check alone does not reveal
  // the failure, and the result still has to be freed.
  EXPECT_EQ(code, 20046);
  EXPECT_NE(result.m, nullptr);
}

TEST(DoubleMatrix, CorrelationFromMoments) {
  int16_t code = 0;
  Owned moments(Moments({{1, 2, 3}, {2, 4, 6}}));
  Owned r(CorrelationFromMoments(moments, &code));
  EXPECT_EQ(code, 0);
  // The covariance term is 28 - 6 * 12 / 3 = 4 and the variance terms are 14 - 36 / 3 = 2 and 56 -
  // 144 / 3 = 8, so r = 4 / sqrt(2 * 8) = 1.
  ExpectElements(r, {1, 1, 1, 1});

  Owned constant(Moments({{1, 2, 3}, {5, 5, 5}}));
  EXPECT_EQ(CorrelationFromMoments(constant, &code), nullptr);
  EXPECT_EQ(code, 210);

  code = 0;
  // With one row the variance terms are zero as well, yet the code is 232 and not the 210 of a
  // constant variable.
  Owned single(Moments({{1}, {2}}));
  EXPECT_EQ(CorrelationFromMoments(single, &code), nullptr);
  EXPECT_EQ(code, 232);
}

TEST(DoubleMatrix, ElementWiseOperations) {
  int16_t code = 0;
  Owned a(Make(1, 3, {1, 2, 3}));
  Owned b(Make(1, 3, {1, 0, 3}));
  Owned quotient(DivideDoubleMatrixElements(a, b, &code));
  ExpectElements(quotient, {1, Missing(), 1});

  // Zero is treated like a negative number here: its root is missing, not 0.
  Owned signs(Make(1, 4, {4, 0, -1, 9}));
  Owned roots(SqrtDoubleMatrixElements(signs));
  ExpectElements(roots, {2, Missing(), Missing(), 3});
  // The one operation that marks its operand.
  ExpectElements(signs, {4, Missing(), Missing(), 9});

  // The same number of elements as a but another shape, which addition refuses. As the right
  // factor it fits: 1 + 4 + 9 = 14.
  Owned wrong(Make(3, 1, {1, 2, 3}));
  EXPECT_EQ(AddDoubleMatrix(a, wrong, &code), nullptr);
  EXPECT_EQ(code, 202);
  code = 0;
  EXPECT_EQ(MultiplyDoubleMatrix(a, a, &code), nullptr);
  EXPECT_EQ(code, 202);
  code = 0;
  Owned product(MultiplyDoubleMatrix(a, wrong, &code));
  ExpectElements(product, {14});
  EXPECT_EQ(AllPositiveDoubleMatrix(a), 1);
  EXPECT_EQ(AllPositiveDoubleMatrix(b), 0);
}

TEST(DoubleMatrix, SubMatrixAndDiagonal) {
  int16_t code = 0;
  Owned a(Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The bounds are first row, last row, first column, last column, counted from 1 and inclusive.
  Owned row(SubDoubleMatrix(a, 2, 2, 1, 3, &code));
  ExpectElements(row, {4, 5, 6});
  Owned diagonal(DiagonalOfDoubleMatrix(a, &code));
  ExpectElements(diagonal, {1, 5, 9});
  EXPECT_EQ(code, 0);
  for (auto [r2, c2] : {std::pair{4, 3}, {3, 4}}) {
    code = 0;
    EXPECT_EQ(SubDoubleMatrix(a, 1, r2, 1, c2, &code), nullptr);
    EXPECT_EQ(code, 75);
  }
  code = 0;
  // A last row before the first is an error, not an empty matrix.
  EXPECT_EQ(SubDoubleMatrix(a, 2, 1, 1, 1, &code), nullptr);
  EXPECT_EQ(code, 75);
}

TEST(DoubleMatrix, QuadraticForm) {
  int16_t code = 0;
  Owned identity(Make(2, 2, {1, 0, 0, 1}));
  Owned row(Make(1, 2, {1, 2}));
  Owned column(Make(2, 1, {1, 2}));
  // The vector may lie either way: 1 * 1 + 2 * 2 = 5 for both.
  EXPECT_EQ(QuadraticForm(row, identity, &code), 5.0);
  EXPECT_EQ(QuadraticForm(column, identity, &code), 5.0);
  EXPECT_EQ(code, 0);
  Owned wide(Make(2, 3, {1, 0, 0, 0, 1, 0}));
  // 0 is also a possible value of a form, so only the code tells this refusal apart.
  EXPECT_EQ(QuadraticForm(row, wide, &code), 0.0);
  EXPECT_EQ(code, 202);
}

TEST(DoubleMatrix, ColumnToFloats) {
  Owned a(Make(2, 2, {1.5, Missing(), 3.25, 4}));
  float out[2] = {-1, -1};
  int16_t code = 0;
  DoubleMatrixColumnToFloats(a, 1, out, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 3.25f);
  DoubleMatrixColumnToFloats(a, 2, out, &code);
  EXPECT_TRUE(UtlIsMissing(out[0]));
  // Columns outside 1..cols write nothing.
  for (int c : {0, -3, 3}) {
    float untouched[2] = {-1, -1};
    code = 0;
    DoubleMatrixColumnToFloats(a, c, untouched, &code);
    EXPECT_EQ(code, 75) << c;
    EXPECT_EQ(untouched[0], -1.0f) << c;
    EXPECT_EQ(untouched[1], -1.0f) << c;
  }
}

}  // namespace
