// gprobe's lines of the box and LMS plots and of plot annotations:
//
//   annotation P             the object's annotation text, or "<none>"
//   boxextent P AXIS         what the axis range computation hears of the
//                            plot: "min A max B margin C"
//   singlebox P              1 when the last computation made one box
#include "box_commands.h"

#include <charconv>
#include <cstdio>

#include "plots/box_plot.h"

namespace {

struct Bad {
  std::string text;
};

int16_t Axis(const std::string& text) {
  int v = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size() || v < 0 || v > 2)
    throw Bad{"not an axis from 0 to 2: " + text};
  return static_cast<int16_t>(v);
}

std::string G(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

template <class T>
T* As(const PlotObjectFinder& find, const std::string& path, const char* what) {
  auto* object = dynamic_cast<T*>(find(path));
  if (!object) throw Bad{path + " is not " + what};
  return object;
}

}  // namespace

std::string RunBoxCommand(const std::vector<std::string>& w, const PlotObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  const size_t n = w.size();
  try {
    if (c == "annotation" && n == 2) {
      std::string text;
      const int got = As<CQkGraphObject>(find, w[1], "a graph object")->GetAnnotationText(&text);
      return Print(got ? text : "<none>"), "";
    }
    if (c == "boxextent" && n == 3) {
      auto* plot = As<CQkPlotBase>(find, w[1], "a plot");
      const int16_t axis = Axis(w[2]);
      const float least = plot->GetDataMinimum(axis), most = plot->GetDataMaximum(axis);
      return Print("min " + G(least) + " max " + G(most) + " margin " + G(plot->GetMinimumMargin(axis))), "";
    }
    if (c == "singlebox" && n == 2) return Print(As<CQkBoxPlot>(find, w[1], "a box plot")->MadeSingleBox() ? "1" : "0"), "";
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
