// The robust local line smoother of the SMOOTHWLS_IP built-in; RobustFit,
// the library's form of the same method, is in qknum.h.
#pragma once

#include <cstdint>

// As RobustFit, with its state in this module's own record and float
// matrices for work arrays, and with a neighbourhood of at least 3 points.
// 0, 45504 when a work matrix cannot be made, 20273 after a user break; a
// resampling spline that fails is reported (346) and still gives 0. Not
// reentrant.
int WlsSmooth(float* x, float* y, int32_t n, int32_t nsteps, float f, int32_t nout, float* xout, float* yout);
