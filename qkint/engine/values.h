// Scalar values as the engine stores them: the missing patterns, the float
// that a computed result becomes, and the one float-to-long conversion.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/variables.h"
#include "qkutl.h"

inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
inline float MissingFloat() { return std::bit_cast<float>(kUtlMissingBits); }
inline bool IsMissingFloat(float value) { return FloatBits(value) == kUtlMissingBits; }

// A computed float as it is kept: a NaN other than the missing, Auto and
// Data patterns becomes the missing value.
inline float StoredFloat(double value) {
  auto narrowed = static_cast<float>(value);
  if (!std::isnan(narrowed)) return narrowed;
  uint32_t bits = FloatBits(narrowed);
  return bits == kUtlAutoBits || bits == kUtlDataBits ? narrowed : MissingFloat();
}

// Truncates toward zero; a NaN, an infinity or a value outside 32 bits gives
// the missing long.
inline int32_t FloatToLong(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return kMissingLong;
  return static_cast<int32_t>(value);
}

// Long arithmetic wraps in two's complement.
inline int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// The one quotient that does not fit 32 bits, INT_MIN / -1, gives INT_MIN;
// its remainder is 0. The divisor is not 0.
inline int32_t LongQuotient(int32_t a, int32_t b) { return b == -1 ? WrapSub(0, a) : a / b; }
inline int32_t LongRemainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// x to the power n by repeated squaring over all 32 bits of n, in extended
// precision; x to the power 0 is 1, for 0 and the missing value too.
float PowFLOATLONG(float x, int32_t n);
