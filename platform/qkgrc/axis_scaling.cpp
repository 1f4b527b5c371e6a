// Linear axis scaling: ends from their codes, margins, a nice interval and
// ticks on it.
#include <algorithm>
#include <cmath>

#include "qkgrc.h"

namespace {

// The 1, 2 or 5 times a power of ten nearest the value on a log scale; a tie
// takes the larger.
double NiceStep(double value) {
  if (!(value > 0) || !std::isfinite(value)) return 1;
  double lg = std::log10(value);
  double power = std::pow(10.0, std::floor(lg));
  const double steps[] = {1, 2, 5, 10};
  double best = steps[0] * power, distance = HUGE_VAL;
  for (double s : steps) {
    double d = std::fabs(std::log10(s * power) - lg);
    if (d <= distance + 1e-12) {
      best = s * power;
      distance = std::min(d, distance);
    }
  }
  return best;
}

// An end by its code: 1 the end's own data end, 2 the data minimum, 3 the
// data maximum, whichever end it is.
double End(int16_t code, double stored, double own, double dataMinimum, double dataMaximum) {
  switch (code) {
    case 0: return stored;
    case 1: return own;
    case 2: return dataMinimum;
    case 3: return dataMaximum;
    default: return stored;
  }
}

}  // namespace

void QkLinearAxisScaling(float dataMinimum, float dataMaximum, float* minimum, float* maximum, float* firstTick,
                         float* lastTick, float* major, int16_t* firstCount, int16_t, int16_t intervalMode, float,
                         int16_t minimumCode, int16_t maximumCode, int16_t firstTickCode, int16_t lastTickCode,
                         int16_t majorCode, int16_t forcedFlag, float forcedMinimum, float minimumMargin,
                         float maximumMargin) {
  double lo = End(minimumCode, *minimum, dataMinimum, dataMinimum, dataMaximum);
  double hi = End(maximumCode, *maximum, dataMaximum, dataMinimum, dataMaximum);
  if (forcedFlag) lo = forcedMinimum;
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) {
    double v = lo;
    lo = v == 0 ? -1 : 0.5 * v;
    hi = v == 0 ? 1 : 1.5 * v;
    if (lo > hi) std::swap(lo, hi);
  }
  double first = firstTickCode == 0 ? *firstTick : lo;
  double last = lastTickCode == 0 ? *lastTick : hi;
  double range = hi - lo;
  if (minimumCode != 0) lo -= minimumMargin * range;
  if (maximumCode != 0) hi += maximumMargin * range;

  double step;
  bool roundEnds = true;
  if (majorCode == 0 && intervalMode == 1 && *major > 0) {
    step = *major;
  } else if (majorCode == 0 && intervalMode != 1 && firstCount && *firstCount > 0) {
    step = (hi - lo) / *firstCount;
    roundEnds = false;
  } else {
    step = NiceStep((hi - lo) / 10);
  }
  if (roundEnds && step > 0) {
    const double tolerance = 1e-6;
    if (minimumCode != 0) lo = std::floor(lo / step + tolerance) * step;
    if (maximumCode != 0) hi = std::ceil(hi / step - tolerance) * step;
    if (firstTickCode != 0) first = std::ceil(first / step - tolerance) * step;
    if (lastTickCode != 0) last = std::floor(last / step + tolerance) * step;
  }
  // Rounding up from just below 0 gives -0, which labels as "-0": adding 0 makes it 0.
  *minimum = static_cast<float>(lo + 0.0);
  *maximum = static_cast<float>(hi + 0.0);
  *firstTick = static_cast<float>(first + 0.0);
  *lastTick = static_cast<float>(last + 0.0);
  *major = static_cast<float>(step);
}
