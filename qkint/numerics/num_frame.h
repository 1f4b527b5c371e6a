// The numerical library's frame: the event recorder every module reports
// through, and the work arrays the modules allocate from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qknum.h"
#include "qkutl.h"

// The missing value as a double: the missing float widened.
inline double NumMissingDouble() { return static_cast<double>(UtlMissingValue()); }
// A double stored as a float: any NaN becomes the missing pattern.
inline float NumStoreFloat(double value) {
  return value != value ? UtlMissingValue() : static_cast<float>(value);
}

// The task's work record, or null when the host made none.
NumericsWork* NumGetWork();

// Records an event: kind 'W', 'E' (code + 1000), 'F' (code + 2000) or 'N'
// (code + 3000). The sixth and later events of a computation only move the
// error word. module may be null.
void NumReportError(char kind, int16_t code, const char* module, int16_t line);

// Common events.
inline constexpr int16_t kNumUserBreak = 50;  // kind E
inline constexpr int16_t kNumNoMemory = 9;    // kind F

// count * size zero bytes; null when memory is short or the product does not
// fit a memory block.
void* NumAllocZeroed(size_t count, size_t size);
void NumFree(void** block);
template <class T>
void NumFree(T** block) {
  void* p = *block;
  NumFree(&p);
  *block = nullptr;
}
void* NumResize(void* block, size_t bytes);

// A null-terminated table of count arrays of n * size zero bytes each; null,
// with nothing left allocated, when any part cannot be made.
void** NumAllocArraySet(size_t count, size_t n, size_t size);
int NumFreeArraySet(void** table);

// Message numbers the numerics return as codes.
inline constexpr int16_t kCodeInternal = 75;
inline constexpr int16_t kCodeLengthsDiffer = 157;
inline constexpr int16_t kCodeColumnMissing = 158;
inline constexpr int16_t kCodeNotFloat = 195;
inline constexpr int16_t kCodeNoRows = 199;
inline constexpr int16_t kCodeSingular = 201;
inline constexpr int16_t kCodeShapes = 202;
inline constexpr int16_t kCodeTooLarge = 203;
inline constexpr int16_t kCodeTooFewObservations = 204;
inline constexpr int16_t kCodeSingularRegressors = 205;
inline constexpr int16_t kCodeNoSpread = 210;
inline constexpr int16_t kCodeOrder = 220;
inline constexpr int16_t kCodeFewerThanTwo = 232;
inline constexpr int16_t kCodeCurveType = 323;
inline constexpr int16_t kCodeMatrixMemory = 327;
inline constexpr int16_t kCodeNoObservations = 339;
inline constexpr int16_t kCodeTooFewForOrder = 470;
inline constexpr int16_t kCodeLogDependent = 478;
inline constexpr int16_t kCodeLogRegressor = 479;
inline constexpr int16_t kCodeStepIsData = 598;
inline constexpr int16_t kCodeNoMemory = 20046;
inline constexpr int16_t kCodeUserBreak = 20273;
