// What the error-bar, high-low and vector plots share: extents from the
// range vector, a chunk's line joined to the previous chunk, lengths as
// heights for QKGC.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qkgsys.h"

// The smallest and largest value of the vector GetRangeVector names for
// the axis, missing values passed over; the largest float (the most
// negative one) when it has none.
float QkRangeVectorMinimum(CQkPlotBase& plot, int16_t axis);
float QkRangeVectorMaximum(CQkPlotBase& plot, int16_t axis);

// A chunk's line: its points, after the previous chunk's last point unless
// either of the two is missing, so the line has no gaps between chunks. The
// chunk's last point is kept for the next one.
class QkJoinedLine {
 public:
  QkJoinedLine(float* lastX, float* lastY, int16_t* hasLast, std::span<const float> x, std::span<const float> y);
  std::span<const float> X() const { return x_; }
  std::span<const float> Y() const { return y_; }

 private:
  std::vector<float> x_, y_;
};

// The shared work record's drawn flag, set before a plot's output.
void QkMarkPlotDrawn();
