// The cubic splines' steps and the forms the built-ins call: the grid
// spline over data-system vectors, and the checked calls that report a
// failed computation. SplineSmooth, Spline2D and its steps are in qknum.h.
#pragma once

#include <cstdint>

#include "qkdsys.h"

// Each run of equal x (the pairs sorted by x) becomes one point of mean y,
// compacted in place; the number of points left (0 for none).
int32_t MergeDuplicateX(float* x, float* y, int32_t n);
// The second derivatives of the spline through the n points into y2; an end
// slope of kNaturalEnd or above is a natural end. F 9 when memory is short.
void SplineSecondDerivs(const float* x, const float* y, int32_t n, float yp1, float ypn, float* y2);
// Samples the spline at the work record's splineOutCount points, evenly
// spaced from x[0] to x[n-1], the last being the last point itself. Slots
// that x out of order leaves unwritten take the last point too.
void SplineEvaluate(const float* x, const float* y, const float* y2, int32_t n, float* xout, float* yout);

// Spline2D with z, its second derivatives and zout in float vectors of the
// data system (z holds at least nx * ny values, zout nxo * nyo). A cursor
// that cannot be opened, read or written is reported with its code and sets
// the error word.
void Spline2DVectors(const float* x, const float* y, COL* z, int32_t nx, int32_t ny, int32_t nxo, int32_t nyo,
                     float* xout, float* yout, COL* zout);

// The built-ins' calls: false after 346 with the text at the current
// position when the error word is above 0 afterwards.
bool SplineSmoothChecked(float* x, float* y, int32_t n, int32_t nout, float yp1, float ypn, float* xout,
                         float* yout);
bool Spline2DChecked(const float* x, const float* y, const float* z, int32_t nx, int32_t ny, int32_t nxo,
                     int32_t nyo, float* xout, float* yout, float* zout);
bool Spline2DVectorsChecked(const float* x, const float* y, COL* z, int32_t nx, int32_t ny, int32_t nxo,
                            int32_t nyo, float* xout, float* yout, COL* zout);
