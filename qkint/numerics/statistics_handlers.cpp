// The built-ins median, valid, SORTFVEC and SORT2FVEC.
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "numerics/column_drivers.h"
#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

int16_t ReportCode(int code) {
  UtlReportMessage(code, "", kUtlNoPosition, kUtlNoPosition);
  return -1;
}

// The index of argument n's variable; false when there is none.
bool ArgIndex(uint32_t n, uint16_t* index) { return GetArgRecord(n, index) != nullptr; }

// A column of the matrix's values stored in the variable; 0 or a code.
int StoreValues(const FLOATMAT* values, uint16_t index) {
  int16_t code = 0;
  COL* column = FLOATMATToCOL(values, &code);
  if (!column) return code;
  StoreCOLInArg(column, index, &code);
  DsReleaseObject(&column);  // the variable's sheet holds its own use
  return code;
}

// X's valid values, sorted, into the variable of argument `target`; the
// number of values dropped is the result.
int16_t SortFloatColBuiltin(uint32_t x, uint32_t target, uint32_t argCount) {
  uint16_t index = 0;
  int32_t length = 0;
  COL* column = GetCOLArg(x, &length, false, true);
  if (!column || !ArgIndex(target, &index)) return -1;
  int16_t code = 0;
  FLOATMAT* values = COLToFLOATMATNoMissing(column, &code);
  if (!values) return ReportCode(code);
  const int32_t kept = values->rows;
  HeapSortFloats(values->Values(), static_cast<size_t>(kept));
  int status = StoreValues(values, index);
  FreeFLOATMAT(&values);
  if (status != 0) return ReportCode(status);
  return PopArgsPushLONGResult(argCount, length - kept) ? 1 : -1;
}

// The rows where both X and Y hold values, sorted by X with Y carried
// along, into the variables of arguments ox and oy; the number of rows
// dropped is the result.
int16_t SortPairColsBuiltin(uint32_t x, uint32_t y, uint32_t ox, uint32_t oy, uint32_t argCount) {
  uint16_t xIndex = 0;
  uint16_t yIndex = 0;
  int32_t length = 0;
  COL* xs = GetCOLArg(x, &length, false, true);
  COL* ys = xs ? GetCOLArg(y, nullptr, false, true) : nullptr;
  if (!ys || !ArgIndex(ox, &xIndex) || !ArgIndex(oy, &yIndex)) return -1;
  ColumnList* list = DsNewColumnList(2);
  if (!list || DsAppendToColumnList(list, xs) != 0 || DsAppendToColumnList(list, ys) != 0) {
    DsFreeColumnList(&list);
    return ReportCode(kCodeNoMemory);
  }
  int16_t code = 0;
  int32_t kept = 0;
  COL* mask = ValidRowMaskOfCOLs(list, &kept, &code);
  DsFreeColumnList(&list);
  if (!mask) return ReportCode(code);
  FLOATMAT* xv = COLToFLOATMATByMask(xs, mask, kept, &code);
  FLOATMAT* yv = xv ? COLToFLOATMATByMask(ys, mask, kept, &code) : nullptr;
  DsReleaseObject(&mask);
  int status = code;
  if (!yv && status == 0) status = kCodeNoMemory;  // a matrix that was not made leaves the code alone
  if (status == 0) {
    HeapSortFloatsWith(xv->Values(), yv->Values(), static_cast<size_t>(kept));
    status = StoreValues(xv, xIndex);
    if (status == 0) status = StoreValues(yv, yIndex);
  }
  FreeFLOATMAT(&xv);
  FreeFLOATMAT(&yv);
  if (status != 0) return ReportCode(status);
  return PopArgsPushLONGResult(argCount, length - kept) ? 1 : -1;
}

}  // namespace

int16_t fn_MEDIANF() {
  COL* column = GetCOLArg(1, nullptr, false, true);
  if (!column) return -1;
  PopArgs(1);
  int16_t code = 0;
  float median = MedianOfCOL(column, &code);
  if (code != 0) UtlReportMessage(code, "");
  return PushFLOATResult(median) ? 1 : -1;
}

int16_t fn_VALIDF() {
  g_elementLoop.count = 0;
  if (!ForEachBlockOfCOLArg('F', kWalkRead, CountOfBlock)) return -1;
  return PushLONGResult(g_elementLoop.count) ? 1 : -1;
}

int16_t fn_SORTFVECF() { return SortFloatColBuiltin(1, 1, 1); }
int16_t fn_SORTFVECFF() { return SortFloatColBuiltin(2, 1, 2); }
int16_t fn_SORT2FVECFF() { return SortPairColsBuiltin(2, 1, 2, 1, 2); }
int16_t fn_SORT2FVECFFFF() { return SortPairColsBuiltin(4, 3, 2, 1, 4); }
