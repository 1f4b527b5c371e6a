// Small dense matrices of doubles for the statistics code. Every operation
// returns a new matrix (SqrtDoubleMatrixElements also marks its operand) and
// leaves its operands alone; the caller frees what it receives. Operations
// that can fail set *code only on failure; a null result is a failure even
// with the code still 0 (NewDoubleMatrix has then reported why).
#pragma once

#include <cstdint>

#include "qknum.h"

inline constexpr int32_t kDoubleMatrixMaxElements = 8190;

// Elements not set. More than 8190 elements: message 203; memory short:
// message 20046; both give null.
DoubleMatrix* NewDoubleMatrix(int32_t rows, int32_t cols);
void FreeDoubleMatrix(DoubleMatrix** matrix);  // clears the pointer; null ignored

DoubleMatrix* MultiplyDoubleMatrix(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code);
DoubleMatrix* AddDoubleMatrix(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code);
// Element-wise a / b; missing where b's element is 0.
DoubleMatrix* DivideDoubleMatrixElements(const DoubleMatrix* a, const DoubleMatrix* b, int16_t* code);
DoubleMatrix* CopyDoubleMatrix(const DoubleMatrix* a);
DoubleMatrix* TransposeDoubleMatrix(const DoubleMatrix* a);
DoubleMatrix* ScaleDoubleMatrix(const DoubleMatrix* a, double x);
// Rows r1..r2 and columns c1..c2, counted from 1.
DoubleMatrix* SubDoubleMatrix(const DoubleMatrix* a, int32_t r1, int32_t r2, int32_t c1, int32_t c2,
                              int16_t* code);
DoubleMatrix* DiagonalOfDoubleMatrix(const DoubleMatrix* a, int16_t* code);
// Elements not above 0 are first set missing in a itself; their roots are
// missing too.
DoubleMatrix* SqrtDoubleMatrixElements(DoubleMatrix* a);
DoubleMatrix* MapDoubleMatrix(const DoubleMatrix* a, double (*fn)(double));
// Every element x becomes StudentTUpperTail(x, df).
DoubleMatrix* TTailDoubleMatrix(const DoubleMatrix* a, double df);
DoubleMatrix* FilledDoubleMatrix(int32_t rows, int32_t cols, double value);
DoubleMatrix* DoubleMatrixFromArray(const double* values, int32_t rows, int32_t cols);
int AllPositiveDoubleMatrix(const DoubleMatrix* a);
// Column c (from 1) as floats, a->rows of them; NaN becomes the missing value.
void DoubleMatrixColumnToFloats(const DoubleMatrix* a, int32_t c, float* out, int16_t* code);
// v' M v for a row or column vector v.
double QuadraticForm(const DoubleMatrix* v, const DoubleMatrix* m, int16_t* code);
// The inverse, and A's determinant through *determinant. Code 201 when A is
// singular; the result (made before a 201 or a 20046 for a temporary) comes
// back anyway and the caller frees it.
DoubleMatrix* InvertDoubleMatrix(const DoubleMatrix* a, double* determinant, int16_t* code);
// The same, and rhs (n values) replaced by the solution of A x = rhs from
// the same factors (left as it was on a 201).
DoubleMatrix* InvertAndSolveDoubleMatrix(const DoubleMatrix* a, double* rhs, double* determinant, int16_t* code);
// The 1-norm condition number of D A D, D = diag(A)^-1/2, from A and its
// inverse; infinite for a zero on the diagonal.
double ScaledConditionNumber(const DoubleMatrix* a, const DoubleMatrix* inverse);
// The correlation matrix of the p variables of a (p+1) x (p+1) augmented
// moment matrix; 232 with fewer than two observations, 210 for a variable
// without spread.
DoubleMatrix* CorrelationFromMoments(const DoubleMatrix* moments, int16_t* code);
