// Smallest, largest and median values of float columns.
#pragma once

#include <cstdint>

#include "qkdsys.h"

// The bits of the start values, which stay when no value is valid.
inline constexpr uint32_t kNoMinimumBits = 0x7F7D8774u;  // 3.36998e38
inline constexpr uint32_t kNoMaximumBits = 0xFF7D8774u;  // -3.36998e38

float GetCOLMin(COL* column);
float GetCOLMax(COL* column);
// The median of the valid values; missing when there are none or the
// values cannot be copied (their code is set).
float MedianOfCOL(const COL* column, int16_t* code);
