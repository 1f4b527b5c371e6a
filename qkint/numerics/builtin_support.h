// What the spline, smoothing and gridding built-ins share: float buffers
// that free themselves, the valid rows of their column arguments, and the
// columns they push and store into column variables.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "qknum.h"

struct COL;

// An n x 1 float matrix freed with its holder.
class FloatBuffer {
 public:
  FloatBuffer() = default;
  ~FloatBuffer() { FreeFLOATMAT(&matrix_); }
  FloatBuffer(const FloatBuffer&) = delete;
  FloatBuffer& operator=(const FloatBuffer&) = delete;
  // n values (not cleared); false when memory is short.
  bool Make(int32_t n);
  // Takes over a matrix made elsewhere (null accepted).
  void Adopt(FLOATMAT* matrix);
  // Gives up the matrix to the caller.
  FLOATMAT* Release() {
    FLOATMAT* matrix = matrix_;
    matrix_ = nullptr;
    return matrix;
  }
  float* get() const { return matrix_ ? matrix_->Values() : nullptr; }
  int32_t size() const { return matrix_ ? matrix_->rows * matrix_->cols : 0; }
  FLOATMAT* matrix() const { return matrix_; }

 private:
  FLOATMAT* matrix_ = nullptr;
};

// Makes every buffer hold n values; false after 20046 (no position).
bool MakeBuffers(int32_t n, std::initializer_list<FloatBuffer*> buffers);

// Reports the code with an empty text and no position; false.
bool ReportCode(int code);
// The same, as a handler's failure: -1.
int16_t FailWith(int code);

// A fresh computation: the work record's error word and table cleared, so
// that an earlier failure of the task does not fail this one.
void ClearNumericsErrors();

// The rows in which every column holds a value, one buffer per column, and
// their count. False after the row mask's code (195, 199, 20046) or a copy's
// was reported.
bool ValidRowsOfCOLs(std::initializer_list<COL*> columns, std::initializer_list<FloatBuffer*> rows, int32_t* n);
// The n rows whose mask is not 0, one buffer per column; false after the
// copy's code was reported.
bool RowsUnderMask(const COL* mask, int32_t n, std::initializer_list<COL*> columns,
                   std::initializer_list<FloatBuffer*> rows);

// The column variable of argument n gets a new column of the values; a
// value that is no number is stored as missing. 0 or the code (not yet
// reported).
int StoreValuesInArg(uint32_t n, const float* values, int32_t count);
// Removes argCount arguments and pushes a new float column of the values:
// 1, or -1 after 20046.
int16_t PopArgsPushValues(uint32_t argCount, const float* values, int32_t count);
// A new float column of the values, stored as StoreValuesInArg stores them;
// null with the code set.
COL* ValuesToCOL(const float* values, int32_t count, int16_t* code);
