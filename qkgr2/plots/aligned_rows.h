// Plot vectors read row for row. Bars, error bars, arrows and strokes belong
// to their rows, so these reads keep every row: a missing value (or one the
// data lack) stays in its place as 1.0e30 instead of the row being dropped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "qkgsys.h"

// The vector's first count values (all its columns after one another), any
// missing, non-finite or absent one as 1.0e30.
std::vector<float> QkReadAlignedVector(CQkPlotBase& plot, int16_t vector, int32_t count);

// 1.0e30 when either value is missing, else the operation's result: derived
// values are missing in a row where an operand is.
template <class Op>
float QkMissingOr(float a, float b, Op op) {
  return GsysIsMissingValue(a) || GsysIsMissingValue(b) ? kGsysMissing : static_cast<float>(op(a, b));
}

// Stores the derived vector as one column per part, in order (an empty
// part is left out). 1, or 0, with the vector emptied, when memory is short
// or the store cannot be made.
int16_t QkStoreVectorColumns(CQkPlotBase& plot, int16_t vector, std::initializer_list<std::span<const float>> parts);

// The long form of a vector for bars numbered position by position: with
// values = positions × series, the source's values are taken as series
// after series (positions values each) and stored in target as position
// after position, so target's value k·series + i is series i at position k.
// An X source (0, or 11 standing for it) holds one value a position and is
// repeated for every series. Missing values keep their places. 1; 0, with
// target stored empty, for positions below 1, values below positions, as
// many values as the bar limit or more, or memory running out.
int16_t QkBuildLongVector(CQkPlotBase& plot, int16_t source, int16_t target, int32_t positions, int32_t values);
