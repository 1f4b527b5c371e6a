/*
 * Carries column data into float buffers for a computation and its results back out as columns. On
 * the way in, a mask of the complete rows is made first and then sizes and selects the copy of
 * each column. On the way out, the values fill a new column, which is either stored in an
 * argument's variable or pushed in place of the arguments. Most failures end in a reported code,
 * but the two functions that return a code leave the report to their caller.
 */
#include "numerics/builtin_support.h"

#include <cstring>

#include "engine/arguments.h"
#include "numerics/column_drivers.h"
#include "numerics/column_walks.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

// The old matrix goes first, so its values are lost even when the new one cannot be made; the
// holder is then empty.
bool FloatBuffer::Make(int32_t n) {
  FreeFLOATMAT(&matrix_);
  matrix_ = NewFLOATMAT(n, 1);
  return matrix_ != nullptr;
}

// The held matrix is freed before the new one is taken, so the argument must not be the matrix
// already held.
void FloatBuffer::Adopt(FLOATMAT* matrix) {
  FreeFLOATMAT(&matrix_);
  matrix_ = matrix;
}

bool MakeBuffers(int32_t n, std::initializer_list<FloatBuffer*> buffers) {
  for (FloatBuffer* buffer : buffers)
    if (!buffer->Make(n)) return ReportCode(kCodeNoMemory);
  return true;
}

bool ReportCode(int code) {
  UtlReportMessage(code, "", kUtlNoPosition, kUtlNoPosition);
  return false;
}

int16_t FailWith(int code) {
  ReportCode(code);
  return -1;
}

void ClearNumericsErrors() {
  if (NumericsWork* work = NumGetWork()) {
    work->errorWord = 0;
    std::memset(work->errorTable, 0, sizeof work->errorTable);
  }
}

// The count written to *n comes from the mask and has to go with that same mask into the copy, so
// the mask is released only after the rows are copied.
bool ValidRowsOfCOLs(std::initializer_list<COL*> columns, std::initializer_list<FloatBuffer*> rows, int32_t* n) {
  ColumnList* list = DsNewColumnList(static_cast<int32_t>(columns.size()));
  bool listed = list != nullptr;
  // Once listed is false the append is skipped, which also keeps a null list from being used.
  for (COL* column : columns) listed = listed && DsAppendToColumnList(list, column) == 0;
  if (!listed) {
    DsFreeColumnList(&list);
    return ReportCode(kCodeNoMemory);
  }
  int16_t code = 0;
  COL* mask = ValidRowMaskOfCOLs(list, n, &code);
  DsFreeColumnList(&list);
  // A null mask with code 0 fails without a message from here.
  if (!mask) return code == 0 ? false : ReportCode(code);
  const bool copied = RowsUnderMask(mask, *n, columns, rows);
  DsReleaseObject(&mask);
  return copied;
}

// The buffers are matched to the columns by position, so rows needs at least as many entries as
// columns. After a failure the earlier buffers keep their copies.
bool RowsUnderMask(const COL* mask, int32_t n, std::initializer_list<COL*> columns,
                   std::initializer_list<FloatBuffer*> rows) {
  int16_t code = 0;
  auto row = rows.begin();
  for (COL* column : columns) {
    FLOATMAT* values = COLToFLOATMATByMask(column, mask, n, &code);
    if (!values && code == 0) code = kCodeNoMemory;  // a matrix that was not made leaves the code alone
    (*row++)->Adopt(values);
    if (code != 0) return ReportCode(code);
  }
  return true;
}

COL* ValuesToCOL(const float* values, int32_t count, int16_t* code) {
  COL* column = DsNewUnfilledColumn(count, 'F');
  if (!column) {
    *code = kCodeNoMemory;
    return nullptr;
  }
  // The row index runs on across the blocks, so values must hold as many entries as the column has
  // rows.
  for (int32_t b = 0, row = 0; b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    const int32_t length = DsGetBlockLength(column, b);
    // The column was made unfilled, so it is freed here rather than handed out with cells that
    // were never written.
    if (!cells) {
      DsFreeColumn(&column);
      *code = kCodeInternal;
      return nullptr;
    }
    for (int32_t k = 0; k < length; ++k) cells[k] = NumStoreFloat(values[row++]);
    DsUnlockBlock(column, b);
  }
  return column;
}

// The code starts at 0 and the store writes it only on failure, so returning it gives 0 for
// success.
int StoreValuesInArg(uint32_t n, const float* values, int32_t count) {
  uint16_t index = 0;
  if (!GetArgRecord(n, &index)) return 0;  // no variable: nothing is stored
  int16_t code = 0;
  COL* column = ValuesToCOL(values, count, &code);
  if (!column) return code;
  StoreCOLInArg(column, index, &code);
  DsReleaseObject(&column);  // the variable holds its own use
  return code;
}

int16_t PopArgsPushValues(uint32_t argCount, const float* values, int32_t count) {
  int16_t code = 0;
  COL* column = ValuesToCOL(values, count, &code);
  // The column is complete before any argument is removed, so running out of memory leaves the
  // arguments in place.
  if (!column) return FailWith(code);
  PopArgs(argCount);
  int pushed = PushCOLResult('F', column);
  DsReleaseObject(&column);
  return pushed ? 1 : -1;
}
