#include "builtins/column_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

constexpr int kNoMemory = 20046;

// Every cell of the column becomes the value; 0, or 75 for a block that
// cannot be locked.
int FillColumn(COL* column, float value) {
  for (int32_t i = 0; i < DsGetBlockCount(column); ++i) {
    auto* cells = static_cast<float*>(DsLockBlock(column, i));
    if (!cells) return kDsInternal;
    std::fill_n(cells, DsGetBlockLength(column, i), value);
    DsUnlockBlock(column, i);
  }
  return 0;
}

// The column once and then times - 1 more times after itself.
int RepeatWhole(COL** result, const COL* column, int64_t times) {
  COL* copy = DsCopyColumn(column);
  if (!copy) return kNoMemory;
  for (int64_t k = 1; k < times; ++k) {
    if (int code = DsConcatColumns(copy, column)) {
      DsFreeColumn(&copy);
      return code;
    }
  }
  *result = copy;
  return 0;
}

// Each value times times in turn: the first fills the result, each later
// one a scratch column appended to it.
int RepeatEachValue(COL** result, const COL* column, int64_t times) {
  const auto m = static_cast<int32_t>(times);
  COL* out = DsNewColumn(column->length == 0 ? 0 : m, 'F');
  if (!out) return kNoMemory;
  COL* scratch = column->length < 2 ? nullptr : DsNewColumn(m, 'F');
  if (column->length >= 2 && !scratch) {
    DsFreeColumn(&out);
    return kNoMemory;
  }
  float value = 0.0f;
  int code = 0;
  if (column->length > 0 && (code = DsGetVectorFloat(column, 1, &value)) == 0) code = FillColumn(out, value);
  for (int32_t row = 2; code == 0 && row <= column->length; ++row) {
    code = DsGetVectorFloat(column, row, &value);
    if (code == 0) code = FillColumn(scratch, value);
    if (code == 0) code = DsConcatColumns(out, scratch);
  }
  DsFreeColumn(&scratch);
  if (code != 0) {
    DsFreeColumn(&out);
    return code;
  }
  *result = out;
  return 0;
}

int16_t PushShifted(COL* copy) {
  const int pushed = PushCOLResult(copy->type, copy);
  DsReleaseObject(&copy);
  return pushed ? 1 : -1;
}

// The column argument (argument `count`, the others after it) copied; null
// after a message, with the arguments left when the column is missing.
COL* CopyOfColumnArg(uint32_t count) {
  COL* column = GetCOLArg(count, nullptr, false, true);
  if (!column) return nullptr;
  COL* copy = DsCopyColumn(column);
  PopArgs(count);
  if (!copy) UtlReportMessage(kNoMemory, "");
  return copy;
}

int16_t ShiftResult(COL* copy, int code) {
  if (code == 0) return PushShifted(copy);
  DsFreeColumn(&copy);
  UtlReportMessage(code == kDsOutOfMemory ? kNoMemory : code, "");
  return -1;
}

// SHIFTCELLS(column, row, shift[, fill]) of a float column.
int16_t ShiftFloatCells(uint32_t count, float fill) {
  const int32_t row = GetLONGArg(count - 1);
  const int32_t shift = GetLONGArg(count - 2);
  COL* copy = CopyOfColumnArg(count);
  if (!copy) return -1;
  return ShiftResult(copy, DsShiftCells(copy, row, shift, fill));
}

int16_t ShiftTextCells(uint32_t count, int32_t shift, const char* fill) {
  const int32_t row = GetLONGArg(count - 1);
  char cell[kTextCellSize];
  CopyToTextCell(cell, fill ? fill : "");
  COL* copy = CopyOfColumnArg(count);
  if (!copy) return -1;
  return ShiftResult(copy, DsShiftTextCells(copy, row, shift, cell));
}

}  // namespace

int ReplicateCOL(COL** result, const COL* column, int32_t count) {
  if (!result) return kDsInternal;
  *result = nullptr;
  if (!column) return kDsInternal;
  const int64_t times = count == 0 ? 1 : std::llabs(int64_t{count});
  if (times * column->length > INT32_MAX) return kNoMemory;
  return count >= 0 ? RepeatWhole(result, column, times) : RepeatEachValue(result, column, times);
}

int16_t fn_REPLICATEFl() {
  const int32_t count = GetLONGArg(1);
  COL* column = GetCOLArg(2, nullptr, false, true);
  if (!column) return -1;
  PopArgs(2);
  COL* result = nullptr;
  if (int code = ReplicateCOL(&result, column, count)) {
    UtlReportMessage(code, "replicate", kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  const int pushed = PushCOLResult('F', result);
  DsReleaseObject(&result);
  return pushed ? 1 : -1;
}

int16_t fn_SHIFTCELLSFll() { return ShiftFloatCells(3, MissingFloat()); }
int16_t fn_SHIFTCELLSFllf() { return ShiftFloatCells(4, GetFLOATArg(1)); }
int16_t fn_SHIFTCELLSFlll() { return ShiftFloatCells(4, static_cast<float>(GetLONGArg(1))); }
int16_t fn_SHIFTCELLSSll() { return ShiftTextCells(3, GetLONGArg(1), ""); }
// The shift of the form with a fill text is taken as a 16-bit number.
int16_t fn_SHIFTCELLSSlls() { return ShiftTextCells(4, static_cast<int16_t>(GetLONGArg(2)), GetSTRINGArg(1)); }
