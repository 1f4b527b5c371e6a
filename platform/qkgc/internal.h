// What the graphics output's files share.
#pragma once

#include "qkgc.h"

#include <climits>
#include <cmath>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qkgsys.h"

// Rounds half away from zero, exactly as std::round for the magnitudes a
// device coordinate can take, without its library call.
inline double QkGcRound(double v) {
  if (!(std::fabs(v) < 1.0e15)) return v;
  double t = static_cast<double>(static_cast<long long>(v));
  double d = v - t;  // exact below 2^52
  if (d >= 0.5) return t + 1;
  if (d <= -0.5) return t - 1;
  return t;
}

// Holds an integral value to the 16-bit device range.
inline int16_t QkGcHold(double v) {
  if (v >= 32767) return 32767;
  if (v <= -32767) return -32767;
  return static_cast<int16_t>(v);
}

// One direction's mapping, taken from the state once for many points.
class QkGcAxisMap {
 public:
  explicit QkGcAxisMap(int axis);
  // The device coordinate (unsaturated), NaN for a missing value.
  double Map(double v) const {
    if (GsysIsMissingValue(static_cast<float>(v))) return NAN;
    double t = v;
    if (log_) {
      if (!(v > 0)) return NAN;
      t = std::log10(v);
    }
    if (!valid_) return NAN;
    if (span_ == 0) return origin_;
    return origin_ + QkGcRound((t - lo_) * extent_ / span_);
  }
  // The saturated device coordinate; false for a missing value.
  bool Device(float v, int16_t* out) const {
    if (GsysIsMissingValue(v)) return false;
    double t = v;
    if (log_) {
      if (!(v > 0)) return false;
      t = std::log10(t);
    }
    if (!valid_) return false;
    if (span_ == 0) {
      *out = QkGcHold(origin_);
      return true;
    }
    *out = Linear(t);
    return true;
  }

 private:
  // A finite term on a valid axis with ends apart.
  int16_t Linear(double t) const {
    double a = (t - lo_) * extent_;
    // The product by the reciprocal is within a few units in the last place
    // of the quotient, and the one-instruction rounding to nearest differs
    // from rounding half away only at halves; so near a half, and past the
    // 32-bit range, the exact quotient decides.
    double q = a * inverse_;
    int r = Nearest(q);
    if (r == INT_MIN || std::fabs(q - r) > 0.5 - 1.0e-6) return Exact(a);
    long long sum = static_cast<long long>(origin16_) + r;
    return static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
  }
  int16_t Exact(double a) const {
    double q = a / span_;
    // Beyond this the sum saturates whatever the frame's origin.
    q = q > 70000.0 ? 70000.0 : q;
    q = q < -70000.0 ? -70000.0 : q;
    int r = static_cast<int>(q);
    double d = q - r;
    r += (d >= 0.5 ? 1 : 0) - (d <= -0.5 ? 1 : 0);
    int sum = origin16_ + r;
    return static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
  }
  // Rounds to nearest (ties to even); INT_MIN out of range or for NaN.
  static int Nearest(double q) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(q));
#else
    return std::fabs(q) < 2.0e9 ? static_cast<int>(std::nearbyint(q)) : INT_MIN;
#endif
  }

  bool log_, valid_;
  double lo_, span_, origin_, extent_, inverse_;
  int origin16_;
};

// A direction's device coordinate of a data value (unsaturated); NaN when
// missing.
double QkGcMapAxis(int axis, double value);
// The current surface, or null.
CQkDrawingSurface* QkGcSurface();
// Sets the surface's line width, colour and style from the state.
void QkGcApplyLine();
// The value formatted by a single-number format (others give "%g"), in the
// C locale whatever the host set.
std::string QkGcFormatNumber(const char* format, double value);
// Sets the surface's line and fill for a fill-style handle (0: the state's
// colours, without their line unless outlined); 0 when the handle draws
// nothing.
int QkGcApplyFillStyle(CQkDrawingSurface* surface, int16_t handle, bool outlined = true);
// The contour fill's handle of level k, or -1 with no fill set up.
int QkGcFillHandle(size_t level);

// The call trace (trace.cpp): a line "OP ARGS" for the set-up call or the
// points and the trailing words of a drawing call, when a trace is set.
#include <initializer_list>
bool QkGcTracing();
void QkGcTrace(const char* op, std::initializer_list<double> args);
void QkGcTraceText(const std::string& line);  // a whole line, as it is
void QkGcTracePoints(const char* op, std::span<const float> x, std::span<const float> y,
                     std::initializer_list<double> tail);
