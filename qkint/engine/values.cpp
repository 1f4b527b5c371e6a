#include "engine/values.h"

float PowFLOATLONG(float x, int32_t n) {
  // The magnitude in 64 bits, so that the smallest long has one too.
  uint64_t m = n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
  long double base = x;
  long double result = 1;
  while (m != 0) {
    if (m & 1) result *= base;
    m >>= 1;
    base *= base;
  }
  if (n < 0) result = 1 / result;
  return static_cast<float>(result);
}
