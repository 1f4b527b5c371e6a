/*
 * Provides arithmetic on heap-allocated matrices of doubles, an LU-based inverse and solver, and
 * the correlation and conditioning figures built on them. Functions that return a matrix allocate
 * a new one, which the caller frees with FreeDoubleMatrix. Shape and range errors go into *code,
 * which is written only on failure, while NewDoubleMatrix reports size and memory failures at once
 * and returns null. A caller therefore has to check both the pointer and the code. Sums of
 * products are accumulated in long double to limit rounding.
 */
#include "numerics/double_matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "numerics/distributions.h"
#include "numerics/num_frame.h"
#include "qkutl.h"

namespace {

void ReportNow(int number) { UtlReportMessage(number, "", kUtlNoPosition, kUtlNoPosition); }

int32_t Count(const DoubleMatrix* a) { return int32_t(a->rows) * a->cols; }

bool SameShape(const DoubleMatrix* a, const DoubleMatrix* b) { return a->rows == b->rows && a->cols == b->cols; }

// Passes fn each value together with its position k in the data, so that two-operand callers can
// read the matching element of a second matrix. Those callers must have checked that the shapes
// agree.
template <class Fn>
DoubleMatrix* MapElements(const DoubleMatrix* a, Fn fn) {
  DoubleMatrix* result = NewDoubleMatrix(a->rows, a->cols);
  if (!result) return nullptr;
  for (int32_t k = 0; k < Count(a); ++k) result->data[k] = fn(a->data[k], k);
  return result;
}

// Frees the work arrays on every way out of the function that owns it; the slots start as null, so
// one that was never filled holds no stray pointer.
struct Temporaries {
  void* blocks[4] = {};
  ~Temporaries() {
    for (void* block : blocks) UtlFree(block);
  }
};

// Crout's LU decomposition in place with implicit partial pivoting. A pivot
// counts as zero when it is within rounding of the terms it was computed
// from, so singular systems are refused instead of solved with a fake pivot.
int16_t Decompose(DoubleMatrix* lu, int32_t* index, double* scale, double* magnitude, double* sign) {
  const int32_t n = lu->rows;
  *sign = 1.0;
  // The scale of a row is 1 over its largest absolute element, so that pivot choice does not
  // depend on the units of a row. A row of zeros has no scale and already proves the matrix
  // singular.
  for (int32_t i = 0; i < n; ++i) {
    double big = 0.0;
    for (int32_t j = 0; j < n; ++j)
      if (std::fabs(lu->At(i, j)) > big) big = std::fabs(lu->At(i, j));
    if (big == 0.0) return kCodeSingular;
    scale[i] = 1.0 / big;
  }
  for (int32_t j = 0; j < n; ++j) {
    // Elements above the diagonal belong to U and need only the rows already finished above them.
    for (int32_t i = 0; i < j; ++i) {
      long double sum = lu->At(i, j);
      for (int32_t k = 0; k < i; ++k) sum -= static_cast<long double>(lu->At(i, k)) * lu->At(k, j);
      lu->At(i, j) = static_cast<double>(sum);
    }
    double big = 0.0;
    int32_t pivot = j;
    for (int32_t i = j; i < n; ++i) {
      long double sum = lu->At(i, j);
      // mag adds up the absolute values of the same terms that sum subtracts, and so measures how
      // much cancellation went into this element.
      double mag = std::fabs(lu->At(i, j));
      for (int32_t k = 0; k < j; ++k) {
        double product = lu->At(i, k) * lu->At(k, j);
        sum -= static_cast<long double>(lu->At(i, k)) * lu->At(k, j);
        mag += std::fabs(product);
      }
      lu->At(i, j) = static_cast<double>(sum);
      magnitude[i] = mag;
      double weighted = scale[i] * std::fabs(lu->At(i, j));
      // With >= the last of several equal candidates wins.
      if (weighted >= big) {
        big = weighted;
        pivot = i;
      }
    }
    // The scale of row j moves with it to its new place. The magnitude of the pivot row is brought
    // to j for the test below; the other one is recomputed in the next column.
    if (pivot != j) {
      for (int32_t k = 0; k < n; ++k) std::swap(lu->At(pivot, k), lu->At(j, k));
      *sign = -*sign;
      scale[pivot] = scale[j];
      magnitude[j] = magnitude[pivot];
    }
    index[j] = pivot;
    // For rows (1, 2) and (2, 4) the second pivot is 2 - 0.5 * 4 = 0 with magnitude 4, against a
    // limit of 8 * 2 * DBL_EPSILON * 4, about 1.4e-14, so the matrix is refused.
    if (std::fabs(lu->At(j, j)) <= 8.0 * n * DBL_EPSILON * magnitude[j]) return kCodeSingular;
    if (j < n - 1) {
      // Dividing by the pivot leaves L with an implied unit diagonal, which is why the forward
      // pass in BackSubstitute never divides.
      double inverse = 1.0 / lu->At(j, j);
      for (int32_t i = j + 1; i < n; ++i) lu->At(i, j) *= inverse;
    }
  }
  return 0;
}

// Solves LU x = b in place, following the recorded row exchanges.
void BackSubstitute(const DoubleMatrix* lu, const int32_t* index, double* b) {
  const int32_t n = lu->rows;
  // Stays -1 until the first nonzero right-hand element, so leading zeros cost no inner loop; this
  // pays off for the unit columns used in the inversion.
  int32_t first = -1;
  for (int32_t i = 0; i < n; ++i) {
    // The exchanges are replayed one at a time in the order Decompose made them, since each
    // index[i] refers to the row order at step i.
    int32_t ip = index[i];
    long double sum = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int32_t k = first; k < i; ++k) sum -= static_cast<long double>(lu->At(i, k)) * b[k];
    } else if (sum != 0.0L) {
      first = i;
    }
    b[i] = static_cast<double>(sum);
  }
  // The backward pass solves with U from the last row up. It divides by the diagonal, so lu must
  // come from a successful Decompose.
  for (int32_t i = n - 1; i >= 0; --i) {
    long double sum = b[i];
    for (int32_t k = i + 1; k < n; ++k) sum -= static_cast<long double>(lu->At(i, k)) * b[k];
    b[i] = static_cast<double>(sum / lu->At(i, i));
  }
}

}  // namespace

// The product is formed in 64 bits so that a huge request cannot wrap past the limit check. The
// elements are not set here; the caller fills them.
DoubleMatrix* NewDoubleMatrix(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0 || int64_t(rows) * cols > kDoubleMatrixMaxElements) {
    ReportNow(kCodeTooLarge);
    return nullptr;
  }
  auto* matrix = static_cast<DoubleMatrix*>(UtlAlloc(sizeof(DoubleMatrix)));
  double* data = matrix ? static_cast<double*>(UtlAlloc(uint32_t(rows * cols) * sizeof(double))) : nullptr;
  // data is also null when the header could not be allocated, so one test covers both failures.
  if (!data) {
    UtlFree(matrix);
    ReportNow(kCodeNoMemory);
    return nullptr;
  }
  matrix->rows = static_cast<int16_t>(rows);
  matrix->cols = static_cast<int16_t>(cols);
  matrix->data = data;
  return matrix;
}

// Clears the caller's pointer and ignores a null one, so cleanup code can list matrices that were
// never made and may run twice.
void FreeDoubleMatrix(DoubleMatrix** matrix) {
  if (!*matrix) return;
  UtlFree((*matrix)->data);
  UtlFree(*matrix);
  *matrix = nullptr;
}

// Gives a null result with *code untouched when only the allocation fails, since that has already
// been reported.
DoubleMatrix* MultiplyDoubleMatrix(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code) {
  if (a->cols != b->rows) {
    *code = kCodeShapes;
    return nullptr;
  }
  DoubleMatrix* result = NewDoubleMatrix(a->rows, b->cols);
  if (!result) return nullptr;
  for (int32_t i = 0; i < a->rows; ++i) {
    for (int32_t j = 0; j < b->cols; ++j) {
      long double sum = 0.0L;
      for (int32_t k = 0; k < a->cols; ++k) sum += static_cast<long double>(a->At(i, k)) * b->At(k, j);
      result->At(i, j) = static_cast<double>(sum);
    }
  }
  return result;
}

DoubleMatrix* AddDoubleMatrix(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code) {
  if (!SameShape(a, b)) {
    *code = kCodeShapes;
    return nullptr;
  }
  return MapElements(a, [b](double x, int32_t k) { return x + b->data[k]; });
}

// A zero divisor gives the missing value for that element instead of an infinity.
DoubleMatrix* DivideDoubleMatrixElements(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code) {
  if (!SameShape(a, b)) {
    *code = kCodeShapes;
    return nullptr;
  }
  return MapElements(a, [b](double x, int32_t k) { return b->data[k] == 0.0 ? NumMissingDouble() : x / b->data[k]; });
}

DoubleMatrix* CopyDoubleMatrix(const DoubleMatrix* a) {
  return MapElements(a, [](double x, int32_t) { return x; });
}

DoubleMatrix* TransposeDoubleMatrix(const DoubleMatrix* a) {
  DoubleMatrix* result = NewDoubleMatrix(a->cols, a->rows);
  if (!result) return nullptr;
  for (int32_t i = 0; i < a->rows; ++i)
    for (int32_t j = 0; j < a->cols; ++j) result->At(j, i) = a->At(i, j);
  return result;
}

DoubleMatrix* ScaleDoubleMatrix(const DoubleMatrix* a, double x) {
  return MapElements(a, [x](double v, int32_t) { return x * v; });
}

// Bounds are 1-based and inclusive: rows 1 to 1 and columns 2 to 3 give a 1 by 2 matrix. Empty
// ranges are refused.
DoubleMatrix* SubDoubleMatrix(const DoubleMatrix* a, int32_t r1, int32_t r2, int32_t c1, int32_t c2,
                              int16_t* code) {
  if (!(1 <= r1 && r1 <= r2 && r2 <= a->rows && 1 <= c1 && c1 <= c2 && c2 <= a->cols)) {
    *code = kCodeInternal;
    return nullptr;
  }
  DoubleMatrix* result = NewDoubleMatrix(r2 - r1 + 1, c2 - c1 + 1);
  if (!result) return nullptr;
  for (int32_t i = 0; i < result->rows; ++i)
    for (int32_t j = 0; j < result->cols; ++j) result->At(i, j) = a->At(r1 - 1 + i, c1 - 1 + j);
  return result;
}

// The diagonal comes back as a column of n rows and 1 column.
DoubleMatrix* DiagonalOfDoubleMatrix(const DoubleMatrix* a, int16_t* code) {
  if (a->rows != a->cols) {
    *code = kCodeInternal;
    return nullptr;
  }
  DoubleMatrix* result = NewDoubleMatrix(a->rows, 1);
  if (!result) return nullptr;
  for (int32_t i = 0; i < a->rows; ++i) result->data[i] = a->At(i, i);
  return result;
}

// Also changes its argument: elements that are zero, negative or NaN are overwritten with the
// missing value before the roots are taken.
DoubleMatrix* SqrtDoubleMatrixElements(DoubleMatrix* a) {
  for (int32_t k = 0; k < Count(a); ++k)
    if (!(a->data[k] > 0.0)) a->data[k] = NumMissingDouble();
  return MapElements(a, [](double x, int32_t) { return std::sqrt(x); });
}

DoubleMatrix* MapDoubleMatrix(const DoubleMatrix* a, double (*fn)(double)) {
  return MapElements(a, [fn](double x, int32_t) { return fn(x); });
}

// Fractional degrees of freedom are cut off, 10.9 becoming 10. A value below 1 makes
// StudentTUpperTail report a domain error for each element.
DoubleMatrix* TTailDoubleMatrix(const DoubleMatrix* a, double df) {
  int32_t degrees = static_cast<int32_t>(df);
  return MapElements(a, [degrees](double x, int32_t) { return StudentTUpperTail(x, degrees); });
}

DoubleMatrix* FilledDoubleMatrix(int32_t rows, int32_t cols, double value) {
  DoubleMatrix* result = NewDoubleMatrix(rows, cols);
  if (!result) return nullptr;
  for (int32_t k = 0; k < Count(result); ++k) result->data[k] = value;
  return result;
}

// values must hold rows * cols doubles in the same element order as the data of a matrix, because
// they are copied as one block.
DoubleMatrix* DoubleMatrixFromArray(const double* values, int32_t rows, int32_t cols) {
  DoubleMatrix* result = NewDoubleMatrix(rows, cols);
  if (!result) return nullptr;
  std::memcpy(result->data, values, sizeof(double) * Count(result));
  return result;
}

// The negated test makes NaN fail as well as zero and negatives; a matrix without elements counts
// as positive.
int AllPositiveDoubleMatrix(const DoubleMatrix* a) {
  for (int32_t k = 0; k < Count(a); ++k)
    if (!(a->data[k] > 0.0)) return 0;
  return 1;
}

// c counts from 1, and out must have room for one float per row.
void DoubleMatrixColumnToFloats(const DoubleMatrix* a, int32_t c, float* out, int16_t* code) {
  if (c < 1 || c > a->cols) {
    *code = kCodeInternal;
    return;
  }
  for (int32_t i = 0; i < a->rows; ++i) out[i] = NumStoreFloat(a->At(i, c - 1));
}

// Computes v' M v, with v given as a row or a column. For v = (1, 2) and M = diag(2, 3) the rows
// contribute 1 * 2 and 2 * 6, giving 14.
double QuadraticForm(const DoubleMatrix* v, const DoubleMatrix* m, int16_t* code) {
  int32_t n = v->rows == 1 ? v->cols : v->rows;
  if ((v->rows != 1 && v->cols != 1) || m->rows != n || m->cols != n) {
    *code = kCodeShapes;
    return 0.0;
  }
  long double total = 0.0L;
  for (int32_t i = 0; i < n; ++i) {
    long double row = 0.0L;
    for (int32_t j = 0; j < n; ++j) row += static_cast<long double>(m->At(i, j)) * v->data[j];
    total += v->data[i] * row;
  }
  return static_cast<double>(total);
}

DoubleMatrix* InvertDoubleMatrix(const DoubleMatrix* a, double* determinant, int16_t* code) {
  return InvertAndSolveDoubleMatrix(a, nullptr, determinant, code);
}

// One decomposition serves both the inverse and the optional rhs, which must hold n values and is
// overwritten by the solution. Look at *code before using the result: a refused matrix still
// returns an allocated block, which the caller has to free but which holds no inverse.
DoubleMatrix* InvertAndSolveDoubleMatrix(const DoubleMatrix* a, double* rhs, double* determinant, int16_t* code) {
  if (a->rows != a->cols) {
    *code = kCodeInternal;
    return nullptr;
  }
  const int32_t n = a->rows;
  DoubleMatrix* lu = CopyDoubleMatrix(a);
  DoubleMatrix* result = lu ? NewDoubleMatrix(n, n) : nullptr;
  if (!result) {
    FreeDoubleMatrix(&lu);
    *code = kCodeNoMemory;
    return nullptr;
  }
  // Covers the work arrays only; lu has to be freed by hand on each path.
  Temporaries temps;
  auto* index = static_cast<int32_t*>(temps.blocks[0] = UtlAlloc(uint32_t(n) * sizeof(int32_t)));
  auto* scale = static_cast<double*>(temps.blocks[1] = UtlAlloc(uint32_t(n) * sizeof(double)));
  auto* magnitude = static_cast<double*>(temps.blocks[2] = UtlAlloc(uint32_t(n) * sizeof(double)));
  auto* column = static_cast<double*>(temps.blocks[3] = UtlAlloc(uint32_t(n) * sizeof(double)));
  if (!index || !scale || !magnitude || !column) {
    FreeDoubleMatrix(&lu);
    *code = kCodeNoMemory;
    return result;
  }
  double d;
  if (int16_t failed = Decompose(lu, index, scale, magnitude, &d)) {
    *code = failed;
  } else {
    // Column j of the inverse is the solution for the j-th unit vector. Along the way d, which
    // starts as the sign of the row exchanges, collects the pivots: rows (0, 1) and (1, 0) need
    // one exchange and give -1.
    for (int32_t j = 0; j < n; ++j) {
      d *= lu->At(j, j);
      for (int32_t i = 0; i < n; ++i) column[i] = i == j ? 1.0 : 0.0;
      BackSubstitute(lu, index, column);
      for (int32_t i = 0; i < n; ++i) result->At(i, j) = column[i];
    }
    if (rhs) BackSubstitute(lu, index, rhs);
  }
  *determinant = d;
  FreeDoubleMatrix(&lu);
  return result;
}

// Expects n at the top left, the column sums in the rest of the first row and the raw cross
// products in the remaining block. For the values 1, 2, 3 these are 3, 6 and 14, so the corrected
// sum is 14 - 3 * 2 * 2 = 2 and the variance 2 / 2 = 1. At least two cases are needed because of
// the division by n - 1.
DoubleMatrix* CorrelationFromMoments(const DoubleMatrix* moments, int16_t* code) {
  double n = moments->At(0, 0);
  if (n < 2.0) {
    *code = kCodeFewerThanTwo;
    return nullptr;
  }
  const int32_t p = moments->rows - 1;
  DoubleMatrix *sums = nullptr, *means = nullptr, *meansT = nullptr, *outer = nullptr, *block = nullptr,
               *shift = nullptr, *corrected = nullptr, *covariance = nullptr, *diagonal = nullptr, *sd = nullptr,
               *sdT = nullptr, *outer2 = nullptr, *result = nullptr;
  // Each step needs the one before; a null result stops the chain.
  (sums = SubDoubleMatrix(moments, 1, 1, 2, p + 1, code)) && (means = ScaleDoubleMatrix(sums, 1.0 / n)) &&
      (meansT = TransposeDoubleMatrix(means)) && (outer = MultiplyDoubleMatrix(meansT, means, code)) &&
      (block = SubDoubleMatrix(moments, 2, p + 1, 2, p + 1, code)) && (shift = ScaleDoubleMatrix(outer, -n)) &&
      (corrected = AddDoubleMatrix(block, shift, code)) &&
      (covariance = ScaleDoubleMatrix(corrected, 1.0 / (n - 1.0))) &&
      (diagonal = DiagonalOfDoubleMatrix(covariance, code));
  // A column without variation has variance 0 and no correlation. The check must come before the
  // square roots, which would replace such a variance by the missing value.
  if (diagonal && !AllPositiveDoubleMatrix(diagonal)) {
    *code = kCodeNoSpread;
  } else if (diagonal) {
    (sd = SqrtDoubleMatrixElements(diagonal)) && (sdT = TransposeDoubleMatrix(sd)) &&
        (outer2 = MultiplyDoubleMatrix(sd, sdT, code)) &&
        (result = DivideDoubleMatrixElements(covariance, outer2, code));
  }
  // Everything but result is released here, whichever step the chain stopped at.
  for (DoubleMatrix** m : {&sums, &means, &meansT, &outer, &block, &shift, &corrected, &covariance, &diagonal, &sd,
                           &sdT, &outer2})
    FreeDoubleMatrix(m);
  return result;
}

// Multiplies the 1-norms, the largest absolute column sums, of A scaled to a unit diagonal and of
// its inverse. Scaling removes the effect of units: diag(1, 1e6) gives 1, while rows (1, 0.9) and
// (0.9, 1) give 1.9 * 10 = 19. inverse must belong to the same a.
double ScaledConditionNumber(const DoubleMatrix* a, const DoubleMatrix* inverse) {
  const int32_t n = a->rows;
  // With D = diag(A)^-1/2: (D A D)_ij = A_ij d_i d_j and (D A D)^-1_ij =
  // inverse_ij / (d_i d_j).
  auto d = [a](int32_t i) { return 1.0 / std::sqrt(std::fabs(a->At(i, i))); };
  double normA = 0.0, normInverse = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    // A zero diagonal element would make the scale factor infinite, so the matrix is rated as
    // infinitely ill-conditioned.
    if (!(a->At(j, j) != 0.0)) return HUGE_VAL;
    long double sumA = 0.0L, sumInverse = 0.0L;
    for (int32_t i = 0; i < n; ++i) {
      const double scale = d(i) * d(j);
      sumA += std::fabs(a->At(i, j)) * scale;
      sumInverse += std::fabs(inverse->At(i, j)) / scale;
    }
    normA = std::max(normA, static_cast<double>(sumA));
    normInverse = std::max(normInverse, static_cast<double>(sumInverse));
  }
  return normA * normInverse;
}
