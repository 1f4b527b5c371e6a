#include <limits>

#include "qknum.h"
#include "qkutl.h"

FLOATMAT* NewFLOATMAT(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0) return nullptr;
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
