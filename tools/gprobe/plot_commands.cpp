// gprobe's lines of the plot classes; each prints its call's answers on a
// line:
//
//   compute P V              ComputeDerivedData for vector V
//   sync P FLAG              the settings check
//   icon P                   the icon id (flag 0)
//   rangevec P AXIS          the vector giving the extent along the axis
//   layout P                 the five column-layout words, or "none"
//   colinfo P V              the vector's kind, info answer, its sources
//                            and its column name
//   styles P                 GetSymbolStyle and GetLineStyle with flag 0
//   rescale P F KIND         Rescale's answer
//   takeover P Q             what P keeps when it takes Q's place: the
//                            object that stays, or "null"
//   lock P 0|1               the derived-data lock
//   groupstats P VALUE CENTRE ERROR POSITIONS CSTAT ESTAT LEVEL COPY [SHEET]
//                            the group statistics' answer
//   pump                     runs the deferred calls
//   errorword N              sets the task's numeric error word
//   draw P                   the plot's drawer Paint alone, each call of the
//                            graphics output as "gc OP ARGS"
#include "plot_commands.h"

#include <charconv>
#include <cstdio>

#include "graph2d.h"
#include "plot_test_types.h"
#include "plots/group_stats.h"
#include "plugin_commands.h"
#include "qkgc.h"
#include "qkutl.h"

namespace {

struct Bad {
  std::string text;
};

template <class T>
T Parse(const std::string& text, T low, T high) {
  T v{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size() || !(v >= low && v <= high))
    throw Bad{"not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text};
  return v;
}
int16_t Word(const std::string& text) { return static_cast<int16_t>(Parse<long>(text, -32768, 32767)); }
float Real(const std::string& text) { return static_cast<float>(Parse<double>(text, -3.4e38, 3.4e38)); }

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

CQkPlotBase* Plot(const PlotObjectFinder& find, const std::string& path) {
  return As<CQkPlotBase>(find, path, "a plot");
}

void TraceLine(const std::string& line) { std::printf("gc %s\n", line.c_str()); }

void Draw(CQkPlotBase* plot) {
  UtlRef<CQkCmdItem> item(plot->CreateDrawer(PluginProbeController()));
  auto* drawer = dynamic_cast<CQkDrawer*>(item.get());
  if (!drawer) return Print("no drawer");
  QkGcSetCallTrace(TraceLine);
  drawer->Paint(nullptr);
  QkGcSetCallTrace(nullptr);
}

void ColumnInfo(CQkPlotBase* plot, int16_t vector) {
  std::vector<int16_t> sources;
  int16_t count = 0;
  const int16_t kind = plot->GetDerivedColumnKind(vector);
  const int16_t info = plot->GetDerivedColumnInfo(vector, &sources, &count);
  std::string line = "kind " + std::to_string(kind) + " info " + std::to_string(info) + " sources " +
                     std::to_string(count);
  for (int16_t i = 0; i < count && i < static_cast<int16_t>(sources.size()); ++i)
    line += " " + std::to_string(sources[i]);
  Print(line + " name " + plot->GetDerivedColumnName(vector));
}

void Styles(CQkPlotBase* plot) {
  int16_t kind = 0, width = 0, colour = 0, style = 0, lineWidth = 0, lineColour = 0, order = 0;
  float size = 0;
  const int16_t symbol = plot->GetSymbolStyle(0, &kind, &width, &colour, &size);
  const int16_t line = plot->GetLineStyle(0, &style, &lineWidth, &lineColour, &order);
  Print("symbol " + std::to_string(symbol) + " kind " + std::to_string(kind) + " width " + std::to_string(width) +
        " colour " + std::to_string(colour) + " size " + G(size) + " line " + std::to_string(line) + " style " +
        std::to_string(style) + " width " + std::to_string(lineWidth) + " colour " + std::to_string(lineColour) +
        " order " + std::to_string(order));
}

void Layout(CQkPlotBase* plot) {
  const QKCOLUMNLAYOUT* layout = plot->GetColumnLayout();
  if (!layout) return Print("none");
  std::string line;
  for (int16_t word : layout->words) line += (line.empty() ? "" : " ") + std::to_string(word);
  Print(line);
}

void Rescale(CQkCmdObject* object, float factor, int16_t kind) {
  if (auto* line = dynamic_cast<CQkBasicLinePlot*>(object)) return Print(std::to_string(line->Rescale(factor, 0, kind)));
  if (auto* graph = dynamic_cast<CQkGraphBase*>(object)) return Print(std::to_string(graph->Rescale(factor, 0, kind)));
  throw Bad{"no rescale for this object"};
}

void GroupStats(CQkPlotBase* plot, const std::vector<std::string>& w) {
  const std::string sheet = w.size() == 11 ? w[10] : "";
  Print(std::to_string(QkComputeGroupStatistics(*plot, Word(w[2]), Word(w[3]), Word(w[4]),
                                                Parse<long>(w[5], -2147483647L, 2147483647L), Word(w[6]),
                                                Word(w[7]), Real(w[8]), Word(w[9]), sheet)));
}

void ErrorWord(int16_t value) {
  QkTaskData* task = UtlGetTaskData();
  if (!task || !task->pSharedContext) throw Bad{"no work record"};
  task->pSharedContext->errorWord = value;
}

}  // namespace

std::string RunPlotCommand(const std::vector<std::string>& w, const PlotObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  const size_t n = w.size();
  try {
    if (c == "compute" && n == 3) {
      const int16_t vector = Word(w[2]);
      return Print(std::to_string(Plot(find, w[1])->ComputeDerivedData(vector, 0, 0, 0, 0))), "";
    }
    if (c == "sync" && n == 3) return Print(std::to_string(Plot(find, w[1])->SyncSettings(Word(w[2])))), "";
    if (c == "icon" && n == 2) return Print(std::to_string(As<CQkGraphObject>(find, w[1], "a graph object")->GetIconId(0))), "";
    if (c == "rangevec" && n == 3) return Print(std::to_string(Plot(find, w[1])->GetRangeVector(Word(w[2])))), "";
    if (c == "layout" && n == 2) return Layout(Plot(find, w[1])), "";
    if (c == "colinfo" && n == 3) return ColumnInfo(Plot(find, w[1]), Word(w[2])), "";
    if (c == "styles" && n == 2) return Styles(Plot(find, w[1])), "";
    if (c == "rescale" && n == 4) return Rescale(find(w[1]), Real(w[2]), Word(w[3])), "";
    if (c == "takeover" && n == 3) {
      auto* other = As<CQkGraphObject>(find, w[2], "a graph object");
      CQkGraphObject* kept = As<CQkGraphObject>(find, w[1], "a graph object")->TakeOverAttributes(other);
      return Print(kept ? kept->GetObjectName() : "null"), "";
    }
    if (c == "lock" && n == 3 && (w[2] == "0" || w[2] == "1")) {
      int16_t value = w[2] == "1" ? 1 : 0;
      return (void)Plot(find, w[1])->SetDerivedLock(&value), "";
    }
    if (c == "groupstats" && (n == 10 || n == 11)) return GroupStats(Plot(find, w[1]), w), "";
    if (c == "pump" && n == 1) return (void)UtlPumpDeferredCalls(), "";
    if (c == "errorword" && n == 2) return ErrorWord(Word(w[1])), "";
    if (c == "draw" && n == 2) {
      // Another file's draw line takes what is no plot.
      auto* plot = dynamic_cast<CQkPlotBase*>(find(w[1]));
      if (!plot) return *handled = false, "";
      return Draw(plot), "";
    }
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
