// gprobe's commands of the graph command library:
//
//   scale DMIN DMAX MIN MAX FIRST LAST MAJOR COUNT1 COUNT2 INTERVALMODE
//         SMALLEST MINCODE MAXCODE FIRSTCODE LASTCODE MAJORCODE FORCED
//         FORCEDMIN MINMARGIN MAXMARGIN
//       the linear scaling's arguments in their order; prints
//       "MIN MAX FIRST LAST MAJOR COUNT1" ("%g")
//   colspec SHEET TEXT   prints the parser's result, then the sheet and
//                        column numbers when it succeeded
//   legacy PATH ID=TEXT ...
//       runs the probe's legacy map on the object: 3102 -> 1028, 3013 and
//       3012 -> the x and y of 1341, 1699 -> 1142 (conversion B), 1458 ->
//       1183 (conversion A), 1071 -> 1236 of the first TestItem below
//       (conversion C); with 1340 the target is that "Plot" child of the
//       object instead. Prints "result N".
#include "graph_commands.h"

#include <charconv>
#include <cstdio>

#include "qkgrc.h"
#include "qkgsys.h"

namespace {

struct Bad {
  std::string text;
};

double Real(const std::string& text) {
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) throw Bad{"not a number: " + text};
  return v;
}

int16_t Short(const std::string& text) {
  double v = Real(text);
  if (v != static_cast<int16_t>(v)) throw Bad{"not a 16-bit whole number: " + text};
  return static_cast<int16_t>(v);
}

std::string Format(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

void Scale(const std::vector<std::string>& w) {
  if (w.size() != 21) throw Bad{"scale takes 20 arguments"};
  float f[21];
  for (size_t i : {1, 2, 3, 4, 5, 6, 7, 11, 18, 19, 20}) f[i] = static_cast<float>(Real(w[i]));
  int16_t first = Short(w[8]);
  QkLinearAxisScaling(f[1], f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &first, Short(w[9]), Short(w[10]), f[11],
                      Short(w[12]), Short(w[13]), Short(w[14]), Short(w[15]), Short(w[16]), Short(w[17]), f[18], f[19],
                      f[20]);
  std::printf("%s %s %s %s %s %d\n", Format(f[3]).c_str(), Format(f[4]).c_str(), Format(f[5]).c_str(),
              Format(f[6]).c_str(), Format(f[7]).c_str(), first);
}

void ColumnSpec(const std::vector<std::string>& w) {
  if (w.size() < 3) throw Bad{"colspec takes a sheet and a text"};
  std::string text = w[2];
  for (size_t i = 3; i < w.size(); ++i) text += " " + w[i];
  int16_t sheet = 0, column = 0;
  int result = QkParseColumnSpec(w[1].c_str(), text.c_str(), &sheet, &column);
  if (result == 0) std::printf("0 %d %d\n", sheet, column);
  else std::printf("%d\n", result);
}

const QKPARAMMAP_ENTRY kEntries[] = {
    {3102, 1028, 0xFFFF, nullptr, nullptr, nullptr},
    {3013, 1341, 0, nullptr, nullptr, nullptr},
    {3012, 1341, 1, nullptr, nullptr, nullptr},
    {1699, 1142, 0xFFFF, nullptr, nullptr, QkGrConvertLegacyB},
    {1458, 1183, 0xFFFF, nullptr, nullptr, QkGrConvertLegacyA},
    {1071, 1236, 0xFFFF, "TestItem", "1", QkGrConvertLegacyC},
};
constexpr uint16_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
const QKPARAMMAP kItemMap = {0, 0, kEntries, kEntryCount, nullptr, nullptr, {nullptr, nullptr}, 0, nullptr};
const QKPARAMMAP kPlotMap = {1340, 0, kEntries, kEntryCount, "TestItem", "Plot", {nullptr, nullptr}, 0, nullptr};

void Legacy(const std::vector<std::string>& w, const GraphObjectFinder& find) {
  if (w.size() < 2) throw Bad{"legacy takes a path"};
  CQkCmdObject* target = find(w[1]);
  std::vector<CmdParameterPair> pairs;
  bool plot = false;
  for (size_t i = 2; i < w.size(); ++i) {
    size_t equals = w[i].find('=');
    if (equals == std::string::npos || equals == 0) throw Bad{"not ID=TEXT: " + w[i]};
    double id = Real(w[i].substr(0, equals));
    if (id < 1 || id > 65535 || id != static_cast<uint16_t>(id)) throw Bad{"not a parameter id: " + w[i]};
    pairs.push_back({static_cast<uint16_t>(id), w[i].substr(equals + 1)});
    plot = plot || pairs.back().id == 1340;
  }
  CmdSetCurrentParameters(pairs);
  int16_t result = QkRunLegacyCommand(target, nullptr, plot ? &kPlotMap : &kItemMap, "SetProbeLegacy");
  CmdSetCurrentParameters({});
  std::printf("result %d\n", result);
}

}  // namespace

std::string RunGraphCommand(const std::vector<std::string>& w, const GraphObjectFinder& find) {
  try {
    if (w[0] == "scale") Scale(w);
    else if (w[0] == "colspec") ColumnSpec(w);
    else if (w[0] == "legacy") Legacy(w, find);
    else return "unknown command " + w[0];
  } catch (const Bad& bad) {
    return bad.text;
  }
  return "";
}
