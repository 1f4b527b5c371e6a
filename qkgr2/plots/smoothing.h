// Smoothed curves through a plot's points: a natural or clamped cubic
// spline, LOWESS followed by a natural spline, or a robust local line fit,
// worked in the logarithm of the data on logarithmic axes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CQkPlotBase;

enum QkSmoothingKind : int16_t { kQkNoSmoothing = 0, kQkSpline = 1, kQkLowess = 2, kQkRobustFit = 3 };

struct QkSmoothingSettings {
  int16_t kind = kQkNoSmoothing;
  int16_t points = 100;  // curve points asked for
  int16_t leftCode = 1;  // non-zero: no slope given, a natural end
  float leftSlope = 0.0f;
  int16_t rightCode = 1;
  float rightSlope = 0.0f;
  int16_t iterations = 1;
  float spanPercent = 0.3f;  // the window in percent of the points
};

// The derived vectors a kind's curve goes to: LOWESS 18/19, the robust fit
// 16/17, every other kind 14/15.
struct QkCurveVectors {
  int16_t x, y;
};
QkCurveVectors QkCurveVectorsOf(int16_t kind);

// 1 when the value needs a sort on X: some step x[i+1] - x[i] below 1.0e-10
// times x[i] (in double); fewer than two values never do.
int QkNeedsSortOnX(std::span<const float> x);

// Base-10 logarithms in place; on a logarithmic axis the caller first drops
// every value of 0 or less.
void QkLog10Positive(std::span<float> values);
void QkPow10Array(std::span<float> values);

// Rows whose value on a logarithmic axis is 0 or less are dropped from both
// arrays (they cannot be drawn there).
void QkDropNonPositive(std::vector<float>* x, std::vector<float>* y, bool logX, bool logY);

// The curve through the points (any order; the arrays are worked on in
// place): false with no curve for a kind below 1 or fewer than 4 points for
// LOWESS and the robust fit (message 506). Settles the number of curve
// points (a spline never has fewer than the points, message 10503; LOWESS and
// the robust fit have one more when asked for no more than the points,
// 10504) and the span (raised to 3.1 points, 10505; at most all of them).
// Numeric failures are the caller's to read in the task's error word.
bool QkSmoothPoints(std::vector<float>& x, std::vector<float>& y, const QkSmoothingSettings& settings, bool logX,
                    bool logY, std::vector<float>* curveX, std::vector<float>* curveY);

// Whether the plot's X and Y axes are logarithmic: 1, or 0 (both false) when
// it has no graph or an axis is missing.
int QkGetLogAxes(CQkPlotBase& plot, bool* logX, bool* logY);

// The plot's curve of the settings' kind into that kind's derived vectors,
// from vectors 0 and 1 (rows with a missing value dropped): 1 when the
// computation ran, 0 when there was nothing to read, too much (the point
// limit) or the kind is below 1. Every way without a curve, a numeric
// failure among them, leaves both vectors empty.
int16_t QkSmoothCurve(CQkPlotBase& plot, const QkSmoothingSettings& settings);
