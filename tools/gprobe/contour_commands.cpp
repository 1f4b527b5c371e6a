// gprobe's lines of the contour plot:
//
//   takeover C Q             C takes over Q's changes: the object the call
//                            answers, or 0 (another file serves other plots)
//   levels C                 the level specification and range: count,
//                            individual flag, then first, interval, last or
//                            "none"
//   draw P                   a contour or area plot's drawer Paint in the
//                            output state the script set up (gc frame, gc
//                            linear), the graph's own set-up left out; each
//                            graphics-output call as "gc OP ARGS"
#include "contour_commands.h"

#include <cstdio>

#include "plots/area_plot.h"
#include "plots/contour_plot.h"
#include "plugin_commands.h"
#include "qkgc.h"

namespace {

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

std::string G(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

void Levels(CQkContourPlot* plot) {
  int16_t count = 0, individual = 0;
  std::vector<float> list;
  plot->GetLevelSpecification(&count, &individual, &list);
  CQkGraphValue first{}, last{};
  plot->GetFirstLevel(&first);
  plot->GetLastLevel(&last);
  float lo = 0, hi = 0, step = 0;
  std::string line = std::to_string(count) + " " + std::to_string(individual);
  if (plot->ComputeLevelRange(first, last, count, &lo, &hi, &step))
    line += " " + G(lo) + " " + G(step) + " " + G(hi);
  else
    line += " none";
  Print(line);
}

void TraceLine(const std::string& line) { std::printf("gc %s\n", line.c_str()); }

void Draw(CQkPlotBase* plot) {
  UtlRef<CQkCmdItem> item(plot->CreateDrawer(PluginProbeController()));
  auto* drawer = dynamic_cast<CQkDrawer*>(item.get());
  if (!drawer) return Print("no drawer");
  GsysPrepareHandler previous = GsysSetPrepareHandler(nullptr);
  QkGcSetCallTrace(TraceLine);
  drawer->Paint(nullptr);
  QkGcSetCallTrace(nullptr);
  GsysSetPrepareHandler(previous);
}

}  // namespace

std::string RunContourCommand(const std::vector<std::string>& w, const PlotObjectFinder& find, bool* handled) {
  *handled = false;
  const bool takeover = w[0] == "takeover" && w.size() == 3, levels = w[0] == "levels" && w.size() == 2;
  if (w[0] == "draw" && w.size() == 2) {
    auto* drawn = dynamic_cast<CQkPlotBase*>(find(w[1]));
    if (!dynamic_cast<CQkContourPlot*>(drawn) && !dynamic_cast<CQkAreaPlot*>(drawn)) return "";
    *handled = true;
    Draw(drawn);
    return "";
  }
  if (!takeover && !levels) return "";
  auto* plot = dynamic_cast<CQkContourPlot*>(find(w[1]));
  if (!plot) return "";
  if (takeover) {
    auto* other = dynamic_cast<CQkGraphObject*>(find(w[2]));
    if (!other) return w[2] + " is not a graph object";
    *handled = true;
    CQkGraphObject* kept = plot->TakeOverAttributes(other);
    Print(kept ? kept->GetObjectName() : "0");
    return "";
  }
  *handled = true;
  Levels(plot);
  return "";
}
