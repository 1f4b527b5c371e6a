// Single elements of columns by element number. The block and the place in
// it come from one division, so an element costs the same in any column.
// Element numbers run from 1 to the length; no call here lengthens a column.
#include <bit>
#include <cmath>
#include <cstring>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// 0 and the 0-based row when the column has the type and the element.
int CheckElement(const COL* column, char type, int32_t element, int32_t* row) {
  if (!column) return kDsInternal;
  if (column->type != type) return kDsTypeMismatch;
  if (element < 1 || element > column->length) return kDsBadElement;
  *row = element - 1;
  return 0;
}

const unsigned char* ReadableCell(const COL* column, int32_t row) {
  uint32_t per = DsCellsPerBlock(column->type);
  uint32_t i = static_cast<uint32_t>(row) / per;
  return DsBlockCells(column->store->blocks[i]) + (static_cast<uint32_t>(row) - i * per) * DsCellSize(column->type);
}

// A NaN that is not the missing, Auto or Data pattern is kept as missing.
float Kept(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  if (std::isnan(value) && bits != kUtlMissingBits && bits != kUtlAutoBits && bits != kUtlDataBits)
    return std::bit_cast<float>(kUtlMissingBits);
  return value;
}

}  // namespace

int DsGetVectorFloat(const COL* column, int32_t element, float* value) {
  int32_t row = 0;
  if (int code = CheckElement(column, 'F', element, &row)) return code;
  std::memcpy(value, ReadableCell(column, row), sizeof *value);
  return 0;
}

int DsSetVectorFloat(COL* column, int32_t element, float value) {
  int32_t row = 0;
  if (int code = CheckElement(column, 'F', element, &row)) return code;
  unsigned char* cell = DsWritableCell(column, row);
  if (!cell) return kDsOutOfMemory;
  value = Kept(value);
  std::memcpy(cell, &value, sizeof value);
  return 0;
}

int DsUpdateVectorFloat(COL* column, int32_t element, float value, float* result, DsFloatUpdate update) {
  int32_t row = 0;
  if (!update) return kDsInternal;
  if (int code = CheckElement(column, 'F', element, &row)) return code;
  unsigned char* cell = DsWritableCell(column, row);
  if (!cell) return kDsOutOfMemory;
  float current;
  std::memcpy(&current, cell, sizeof current);
  update(&current, value);
  current = Kept(current);
  std::memcpy(cell, &current, sizeof current);
  if (result) *result = current;
  return 0;
}

int DsGetVectorString(const COL* column, int32_t element, char* text) {
  int32_t row = 0;
  if (int code = CheckElement(column, 'S', element, &row)) return code;
  std::memcpy(text, ReadableCell(column, row), kDsTextCellSize);
  return 0;
}

int DsSetVectorString(COL* column, int32_t element, const char* text) {
  int32_t row = 0;
  if (int code = CheckElement(column, 'S', element, &row)) return code;
  unsigned char* cell = DsWritableCell(column, row);
  if (!cell) return kDsOutOfMemory;
  DsPutTextCell(cell, text);
  return 0;
}

int DsUpdateVectorString(COL* column, int32_t element, const char* text, char* result, DsStringUpdate update) {
  int32_t row = 0;
  if (!update) return kDsInternal;
  if (int code = CheckElement(column, 'S', element, &row)) return code;
  unsigned char* cell = DsWritableCell(column, row);
  if (!cell) return kDsOutOfMemory;
  // The update works on a copy that it may fill to the last byte; the cell
  // then takes it as any stored text, cut and NUL-padded.
  char current[kDsTextCellSize + 1] = {};
  std::memcpy(current, cell, kDsTextCellSize);
  update(current, text ? text : "");
  DsPutTextCell(cell, current);
  if (result) std::memcpy(result, cell, kDsTextCellSize);
  return 0;
}
