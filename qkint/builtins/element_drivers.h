// The elementwise drivers behind the operators and the built-ins that take a
// column: a driver fetches the column arguments of the current built-in
// call, makes the result column, hands it block by block to an element
// routine through the element-loop state, polls the user break before each
// block, and then removes the arguments and pushes the result.
//
// An element routine runs once per block: it handles valuesInBlock values
// under the block pointers it uses and advances each of them itself (4 bytes
// a float cell, 32 a text cell). It writes every cell of the result block,
// which comes unfilled. Float block b holds the rows of text blocks 8b to
// 8b + 7: when a text column drives a float one (or the other way round),
// the float block stays locked over its eight text blocks and its pointer
// runs on through them.
//
// Each driver gives 1, or -1 after a message with its arguments left on the
// stack and nothing pushed: 158 a column argument missing or empty, 157
// columns of different lengths, 20046 no memory, 20273 a user break (no
// position), 75 "data corrupted" a block that cannot be locked, 75 "invalid
// data types" a column of a type the driver does not take.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/element_loop.h"
#include "qkutl.h"

using DoubleFunction = double (*)(double);

// A computed float cell as it is stored: a NaN other than the Auto and Data
// patterns becomes the missing value (as StoredFloat), without a branch, so
// that the routines' loops vectorise.
inline float StoredCell(float value) {
  static_assert((kUtlDataBits | 1u) == kUtlAutoBits);
  uint32_t bits = std::bit_cast<uint32_t>(value);
  uint32_t nan = value != value ? ~0u : 0u;
  uint32_t kept = (bits | 1u) == kUtlAutoBits ? ~0u : 0u;  // Auto or Data
  return std::bit_cast<float>(bits | (nan & ~kept));
}

// Argument 1 as the source column, argument 2 as the second, both read; a
// new column of the result type. Two arguments removed.
int16_t ApplyKernelToCOLPair(char resultType, ElementRoutine routine);
// The column argument as the source and the other one loaded as a scalar of
// its letter (f, l or s; LoadScalarArgForLoop). With columnIsLeft the
// column is argument 2 (forms Ff, Fl, Ss), else argument 1 (fF, lF, sS).
int16_t ApplyKernelToCOLAndScalar(char resultType, char scalarType, bool columnIsLeft, ElementRoutine routine);
// Argument 1, which must be a column of the type; a new column of that type.
int16_t ApplyKernelToCOL(char type, ElementRoutine routine);
// Argument 1, a float column, through fn in double precision: a missing
// value stays missing without a call, a result is rounded to a float.
int16_t ApplyDoubleFnToCOL(char resultType, DoubleFunction fn);
// Argument 1 converted: a text column into a float one (resultType F) or a
// float column into a text one (S).
int16_t ConvertCOLByKernel(char resultType, ElementRoutine routine);
// A new column of the length walked alone through the result block pointer,
// then pushed; nothing is fetched or removed.
int16_t FillNewCOLByKernel(int32_t length, char type, ElementRoutine routine);
// A column the caller fetched, walked as the source into a new column of
// the result type as ApplyKernelToCOL walks; then n arguments removed and
// the result pushed.
int16_t ApplyKernelToFetchedCOL(COL* source, char resultType, uint32_t arguments, ElementRoutine routine);
// Argument 1 read as the source, argument 2 as the second column, taken for
// writing (a shared column is copied first) when forWriting is set so that
// the routine may change it through the second block pointer. Two arguments
// removed; with forWriting argument 2's column is pushed with the result
// type. No result column is made.
int16_t ApplyKernelToCOLPairInPlace(char resultType, bool forWriting, ElementRoutine routine);

// ---------------------------------------------------------------- binary float rows
// Element routines of an operation of (left, right) float cells: over a
// pair (the right operand is the source, argument 1; the left the second,
// argument 2), and over a column with the scalar of the state's float value
// on its right or on its left. The operation gives the cell as computed; a
// block in which it made a NaN is gone over again to store those as
// StoredCell does, so the common block costs one test a row. The handler
// bodies of the five forms FF, Ff, Fl, fF and lF follow.
using RowOperation = float (*)(float, float);

// The block's cells as stored, when one of them is a NaN.
inline void StoreBlockCells(float* out, int32_t n, uint32_t sawNaN) {
  for (int32_t k = 0; sawNaN && k < n; ++k) out[k] = StoredCell(out[k]);
}

template <RowOperation Op>
void PairRows() {
  const float* right = g_elementLoop.sourceBlock;
  const float* left = g_elementLoop.secondBlock;
  float* out = g_elementLoop.resultBlock;
  const int32_t n = g_elementLoop.valuesInBlock;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = Op(left[k], right[k]);
    sawNaN |= cell != cell;
    out[k] = cell;
  }
  StoreBlockCells(out, n, sawNaN);
  g_elementLoop.sourceBlock += n;
  g_elementLoop.secondBlock += n;
  g_elementLoop.resultBlock += n;
}

template <RowOperation Op>
void ColumnThenScalarRows() {
  const float* left = g_elementLoop.sourceBlock;
  const float right = g_elementLoop.floatValue;
  float* out = g_elementLoop.resultBlock;
  const int32_t n = g_elementLoop.valuesInBlock;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = Op(left[k], right);
    sawNaN |= cell != cell;
    out[k] = cell;
  }
  StoreBlockCells(out, n, sawNaN);
  g_elementLoop.sourceBlock += n;
  g_elementLoop.resultBlock += n;
}

template <RowOperation Op>
void ScalarThenColumnRows() {
  const float left = g_elementLoop.floatValue;
  const float* right = g_elementLoop.sourceBlock;
  float* out = g_elementLoop.resultBlock;
  const int32_t n = g_elementLoop.valuesInBlock;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = Op(left, right[k]);
    sawNaN |= cell != cell;
    out[k] = cell;
  }
  StoreBlockCells(out, n, sawNaN);
  g_elementLoop.sourceBlock += n;
  g_elementLoop.resultBlock += n;
}

template <RowOperation Op>
int16_t PairForm() {
  return ApplyKernelToCOLPair('F', PairRows<Op>);
}
template <RowOperation Op, char Scalar>
int16_t ColumnThenScalarForm() {
  return ApplyKernelToCOLAndScalar('F', Scalar, true, ColumnThenScalarRows<Op>);
}
template <RowOperation Op, char Scalar>
int16_t ScalarThenColumnForm() {
  return ApplyKernelToCOLAndScalar('F', Scalar, false, ScalarThenColumnRows<Op>);
}
