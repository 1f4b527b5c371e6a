/*
 * Allocates, frees and transposes float matrices whose header and values share one allocation, and
 * finds the largest matrix or record buffer that memory allows. Both searches hold a reserve while
 * they shrink their request, then release it.
 */
#include <algorithm>
#include <limits>

#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"

FLOATMAT* NewFLOATMAT(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0) return nullptr;
  // Computed in 64 bits: 65536 by 65536 floats take 2^34 bytes, which would wrap to 0 in 32.
  uint64_t bytes = sizeof(FLOATMAT) + uint64_t(rows) * uint64_t(cols) * sizeof(float);
  if (bytes > std::numeric_limits<uint32_t>::max()) return nullptr;
  auto* matrix = static_cast<FLOATMAT*>(UtlAlloc(static_cast<uint32_t>(bytes)));
  if (!matrix) return nullptr;
  matrix->rows = rows;
  matrix->cols = cols;
  return matrix;
}

void FreeFLOATMAT(FLOATMAT** matrix) {
  if (!*matrix) return;
  UtlFree(*matrix);
  *matrix = nullptr;
}

FLOATMAT* TransposeFLOATMAT(const FLOATMAT* matrix) {
  // No matrix transposes to an empty one, so null from here means the allocation failed.
  if (!matrix) return NewFLOATMAT(0, 0);
  const int32_t rows = matrix->rows;
  const int32_t cols = matrix->cols;
  FLOATMAT* result = NewFLOATMAT(cols, rows);
  if (!result) return nullptr;
  const float* from = matrix->Values();
  float* to = result->Values();
  // Reads row by row: in a 2 by 3 matrix, element (1, 2) from 0 goes to 2 * 2 + 1 = 5.
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) to[size_t(j) * size_t(rows) + size_t(i)] = *from++;
  return result;
}

FLOATMAT* NewLargestFLOATMAT(uint16_t reserveBytes, uint16_t rowBytes, uint16_t wantedRows, uint16_t elementSize) {
  if (rowBytes == 0 || elementSize == 0) return nullptr;
  const uint32_t perBlock = DsGetMaxBlockBytes() / elementSize;
  const int32_t cols = rowBytes / elementSize;
  // The reserve keeps that much memory free for whatever runs after the search.
  FLOATMAT* reserve = nullptr;
  if (reserveBytes != 0) {
    reserve = NewFLOATMAT((uint32_t{reserveBytes} + elementSize) / elementSize, 1);
    if (!reserve) return nullptr;
  }
  int32_t n = static_cast<int32_t>(std::min<uint32_t>(perBlock, wantedRows));
  // Rows of 400 bytes are capped at 161; above 64512 bytes a row, the cap is 0 rows.
  const int32_t byBytes = 64512 / int32_t{rowBytes};
  if (n >= byBytes) n = byBytes;
  FLOATMAT* matrix = NewFLOATMAT(n, cols);
  while (!matrix && n > 1) matrix = NewFLOATMAT(--n, cols);
  FreeFLOATMAT(&reserve);
  return matrix;
}

void* AllocLargestRecordBuffer(uint32_t size, uint32_t count, uint32_t reserveBytes, int32_t* made) {
  *made = 0;
  if (size == 0 || count == 0 || size > 32767 || reserveBytes > 32767) return nullptr;
  void* reserve = nullptr;
  if (reserveBytes != 0 && !(reserve = UtlAlloc(reserveBytes))) return nullptr;
  uint32_t n = count;
  // Records of 100 bytes are capped at 327; size is at most 32767 here, so n is at least 1.
  if (uint64_t{count} * size > 32767) n = 32767 / size;
  uint32_t bytes = n * size;
  void* buffer = nullptr;
  while (n > 0 && !(buffer = UtlAlloc(bytes))) {
    // The byte count must shrink with n, so that *made matches the buffer obtained.
    bytes -= size;
    --n;
  }
  UtlFree(reserve);
  if (buffer) *made = static_cast<int32_t>(n);
  return buffer;
}
