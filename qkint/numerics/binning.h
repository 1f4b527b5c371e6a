// Intervals of a frequency table: the number of different values, a round
// interval width, the automatic ends widened to whole half-widths, and the
// counts per interval.
#pragma once

#include <cstdint>

#include "qkdsys.h"

// The most intervals a table has.
inline constexpr int32_t kMaxBins = 32767;

// The number of different valid values; -1 after the failure's message.
int32_t DistinctValueCount(const COL* column);
// A width of the form 2^j 10^e near (to - from) / k, with k intervals from
// the count of different values n.
float NiceBinWidth(float from, float to, int32_t n);
// from' = (w/2)(floor(2 from / w) - 1), to' = (w/2)(ceil(2 to / w) + 1).
void ExpandAutoRange(float width, float* from, float* to);
// Adds each valid value v with from <= v <= to to interval trunc((v - from)
// / width) when that is below count, and to *total. With closedEnd a value
// equal to `to` beyond the last interval counts in the last one. Codes 158
// (a block that cannot be read), 195, 20273.
void CountIntoBins(const COL* column, int32_t* counts, int32_t* total, int16_t* code, float from, float to,
                   float width, int32_t count, bool closedEnd);
