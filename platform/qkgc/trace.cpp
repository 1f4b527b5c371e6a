// The call trace: what a drawer asks of the graphics output, one line a call.
#include <cstdio>

#include "internal.h"

namespace {
// Turns graphics calls into text lines, an operation name followed by its numbers as in "Color1
// 3", and hands each line to the one callback in g_trace, doing nothing while that is null.
QkGcCallTrace g_trace = nullptr;

void Append(std::string* line, double value) {
  char text[32];
  std::snprintf(text, sizeof text, " %.6g", value);
  *line += text;
}
}  // namespace

void QkGcSetCallTrace(QkGcCallTrace trace) { g_trace = trace; }
bool QkGcTracing() { return g_trace != nullptr; }

void QkGcTrace(const char* op, std::initializer_list<double> args) {
  if (!g_trace) return;
  std::string line = op;
  for (double a : args) Append(&line, a);
  g_trace(line);
}

void QkGcTraceText(const std::string& line) {
  if (g_trace) g_trace(line);
}

void QkGcTracePoints(const char* op, std::span<const float> x, std::span<const float> y,
                     std::initializer_list<double> tail) {
  if (!g_trace) return;
  // Unpaired values are dropped: 3 x and 2 y values write a count of 2, then two pairs.
  size_t n = std::min(x.size(), y.size());
  std::string line = op;
  Append(&line, static_cast<double>(n));
  for (size_t i = 0; i < n; ++i) {
    Append(&line, x[i]);
    Append(&line, y[i]);
  }
  for (double a : tail) Append(&line, a);
  g_trace(line);
}
