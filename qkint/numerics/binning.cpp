/*
 * Provides the steps that turn a float column into a frequency table. The count of different
 * values leads to an interval width, the width to widened ends, and these to the counting pass.
 * The functions share no state, so the caller carries the numbers from one step to the next.
 */
#include "numerics/binning.h"

#include <cmath>

#include "numerics/num_frame.h"
#include "qknum.h"
#include "qkutl.h"

int32_t DistinctValueCount(const COL* column) {
  int16_t code = 0;
  FLOATMAT* values = COLToFLOATMATNoMissing(column, &code);
  if (!values) {
    UtlReportMessage(code ? code : kCodeNoMemory, "");
    return -1;
  }
  const int32_t n = values->rows;
  float* v = values->Values();
  // Sorting brings equal values together, so counting the changes is enough: 2, 1, 2 becomes 1, 2,
  // 2 and gives 2.
  if (n > 1) HeapSortFloats(v, size_t(n));
  int32_t distinct = 0;
  float previous = -3.36998e38f;
  for (int32_t i = 0; i < n; ++i) {
    if (i == 0 ? v[i] != previous : v[i] != v[i - 1]) ++distinct;
    previous = v[i];
  }
  FreeFLOATMAT(&values);
  return distinct;
}

// Needs n >= 1 and to > from, since k divides and w goes into a logarithm. For 0 to 30 with n =
// 25, k = 10 and w = 3; e = trunc(0.477 + 0.65) = 1, j = trunc(-1.737 + 0.5) = -1, and the width
// is 0.5 * 10 = 5.
float NiceBinWidth(float from, float to, int32_t n) {
  const double k = n > 50 ? std::trunc(10.0 * std::log10(double(n) - 24.0)) : std::trunc(2.0 * std::sqrt(double(n)));
  const double w = (double(to) - double(from)) / k;
  const double e = w >= 1.0 ? std::trunc(std::log10(w) + 0.65) : -std::trunc(std::fabs(std::log10(w)) - 0.35);
  const double j = std::trunc(std::log2(w * std::pow(10.0, -e)) + 0.5);
  return static_cast<float>(std::pow(2.0, j) * std::pow(10.0, e));
}

// Each end moves out by at least half a width: with width 5, 0 and 30 become -2.5 and 32.5, which
// puts 0 in the middle of the first interval.
void ExpandAutoRange(float width, float* from, float* to) {
  const double half = double(width) / 2.0;
  *from = static_cast<float>(half * (std::floor(2.0 * *from / width) - 1.0));
  *to = static_cast<float>(half * (std::ceil(2.0 * *to / width) + 1.0));
}

// Counts and total are added to, so the caller clears them first; after a failure they still hold
// the blocks already walked.
void CountIntoBins(const COL* column, int32_t* counts, int32_t* total, int16_t* code, float from, float to,
                   float width, int32_t count, bool closedEnd) {
  if (!column || column->type != 'F') {
    *code = kCodeNotFloat;
    return;
  }
  const int32_t blocks = DsGetBlockCount(column);
  for (int32_t b = 0; b < blocks; ++b) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      return;
    }
    const auto* values = static_cast<const float*>(DsLockBlockForReading(column, b));
    if (!values) {
      DsUnlockBlock(column, b);
      *code = kCodeColumnMissing;
      return;
    }
    const int32_t n = DsGetBlockLength(column, b);
    for (int32_t k = 0; k < n; ++k) {
      const float v = values[k];
      if (UtlIsMissing(v) || !(v >= from && v <= to)) continue;
      double bin = std::trunc((double(v) - double(from)) / double(width));
      // With from 0, to 10, width 5 and count 2, the value 10 gives bin 2; closedEnd moves it to
      // bin 1, otherwise the next test drops it.
      if (bin >= count && closedEnd && v == to) bin = count - 1;
      if (bin < 0 || bin >= count) continue;
      ++counts[static_cast<int32_t>(bin)];
      ++*total;
    }
    DsUnlockBlock(column, b);
  }
}
