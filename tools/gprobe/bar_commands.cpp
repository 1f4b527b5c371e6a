// gprobe's lines of a plot's extent, as the axes' range computation asks:
//
//   extent P AXIS          "min A max B margins C D": the data minimum and
//                          maximum and the minimum and maximum margins
//   adjust P AXIS CODE     the major-spacing code as the plot adjusts it
//
// AXIS is the direction, 0 X, 1 Y or 2 the third.
#include "bar_commands.h"

#include "probe_words.h"
#include "qkgsys.h"

namespace {

using namespace probe;

int16_t Axis(const std::string& text) { return static_cast<int16_t>(Whole(text, 0, 2)); }

void Extent(CQkPlotBase* plot, int16_t axis) {
  const float minimum = plot->GetDataMinimum(axis), maximum = plot->GetDataMaximum(axis);
  const float low = plot->GetMinimumMargin(axis), high = plot->GetMaximumMargin(axis);
  Print("min " + G(minimum) + " max " + G(maximum) + " margins " + G(low) + " " + G(high));
}

}  // namespace

std::string RunBarCommand(const std::vector<std::string>& w, const GraphObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  try {
    if (c == "extent" && w.size() == 3) return Extent(As<CQkPlotBase>(find, w[1], "a plot"), Axis(w[2])), "";
    if (c == "adjust" && w.size() == 4) {
      auto* plot = As<CQkPlotBase>(find, w[1], "a plot");
      const int16_t axis = Axis(w[2]);
      const auto code = static_cast<int16_t>(Whole(w[3], -32768, 32767));
      return Print(std::to_string(plot->AdjustMajorSpacingCode(axis, code))), "";
    }
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
