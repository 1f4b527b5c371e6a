// gprobe's lines of the error-bar, high-low, vector and histogram plots;
// each prints its call's answers on a line:
//
//   rescale P F KIND         a vector plot's Rescale answer (other objects
//                            go on to the plot lines)
#include "xyplot_commands.h"

#include <charconv>
#include <cstdio>

#include "plots/vector_plot.h"

namespace {

struct Bad {
  std::string text;
};

double Number(const std::string& text, double low, double high) {
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size() || !(v >= low && v <= high))
    throw Bad{"not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text};
  return v;
}
float Real(const std::string& text) { return static_cast<float>(Number(text, -3.4e38, 3.4e38)); }
int16_t Word(const std::string& text) {
  const double v = Number(text, -32768, 32767);
  if (v != static_cast<int16_t>(v)) throw Bad{"not a whole number: " + text};
  return static_cast<int16_t>(v);
}

}  // namespace

std::string RunXyPlotCommand(const std::vector<std::string>& w, const PlotObjectFinder& find, bool* handled) {
  *handled = false;
  const std::string& c = w[0];
  try {
    if (c == "rescale" && w.size() == 4) {
      auto* plot = dynamic_cast<CQkVectorPlot*>(find(w[1]));
      if (!plot) return "";
      *handled = true;
      std::printf("%d\n", plot->Rescale(Real(w[2]), 0, Word(w[3])));
      return "";
    }
  } catch (const Bad& bad) {
    *handled = true;
    return bad.text;
  }
  return "";
}
