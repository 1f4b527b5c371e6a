// What the graphics output's files share.
#pragma once

#include "qkgc.h"

#include <cmath>

#include "qkgsys.h"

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
    if (std::isnan(lo_) || std::isnan(span_)) return NAN;
    if (span_ == 0) return origin_;
    return origin_ + std::round((t - lo_) * extent_ / span_);
  }

 private:
  bool log_;
  double lo_, span_, origin_, extent_;
};

// A direction's device coordinate of a data value (unsaturated); NaN when
// missing.
double QkGcMapAxis(int axis, double value);
// The current surface, or null.
CQkDrawingSurface* QkGcSurface();
// Sets the surface's line width, colour and style from the state.
void QkGcApplyLine();
