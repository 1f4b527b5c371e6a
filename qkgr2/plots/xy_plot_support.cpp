/*
 * Extents fall back to the opposite float limit, which leaves a running minimum or maximum
 * unchanged; line chunks are joined in drawing order through last-point state that the caller
 * owns.
 */
#include "plots/xy_plot_support.h"

#include <algorithm>

#include "qknum.h"
#include "qkutl.h"

float QkRangeVectorMinimum(CQkPlotBase& plot, int16_t axis) {
  float v = 3.4028235e38f;
  return plot.GetVectorMinimum(plot.GetRangeVector(axis), &v, 1) ? v : 3.4028235e38f;
}

float QkRangeVectorMaximum(CQkPlotBase& plot, int16_t axis) {
  float v = -3.4028235e38f;
  return plot.GetVectorMaximum(plot.GetRangeVector(axis), &v, 1) ? v : -3.4028235e38f;
}

QkJoinedLine::QkJoinedLine(float* lastX, float* lastY, int16_t* hasLast, std::span<const float> x,
                           std::span<const float> y) {
  const size_t n = std::min(x.size(), y.size());
  // An empty chunk leaves the kept point alone, so the next chunk still joins to it.
  if (n == 0) return;
  const auto missing = [](float a, float b) { return GsysIsMissingValue(a) || GsysIsMissingValue(b); };
  // With a point kept, 50 valid points give a line of 51; hasLast must be 0 before a line's first
  // chunk.
  if (*hasLast && !missing(*lastX, *lastY) && !missing(x[0], y[0])) {
    x_.push_back(*lastX);
    y_.push_back(*lastY);
  }
  x_.insert(x_.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  y_.insert(y_.end(), y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  *lastX = x[n - 1];
  *lastY = y[n - 1];
  *hasLast = 1;
}

void QkMarkPlotDrawn() {
  QkTaskData* task = UtlGetTaskData();
  if (task && task->pSharedContext) task->pSharedContext->drawnFlag = 1;
}
