// The trace: a recording back end that writes the calls themselves.
#include <cstdio>

#include "win_internal.h"

namespace win {
namespace {
// A null sink means tracing is off.
WinTraceSink g_sink = nullptr;
void* g_sinkData = nullptr;
}  // namespace

bool TraceOn() { return g_sink != nullptr; }

// Needs both a sink and the DC's own flag; the handle is looked up only when a sink is set.
bool Traced(HDC dc) {
  if (!g_sink) return false;
  DCObj* d = DCOf(dc);
  return d && d->traced;
}

void Trace(const std::string& line) {
  if (g_sink) g_sink(line.c_str(), g_sinkData);
}

std::string ColorText(COLORREF c) {
  // Six digits and the terminator fit: RGB(255, 128, 0) gives "ff8000".
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

std::string Ints(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    if (!s.empty()) s += ' ';
    s += std::to_string(v);
  }
  return s;
}

// The count comes first: (1,2) and (3,4) give "2 1 2 3 4".
std::string PointsText(const POINT* pts, int n) {
  std::string s = std::to_string(n);
  for (int i = 0; i < n; ++i) {
    s += ' ';
    s += std::to_string(pts[i].x);
    s += ' ';
    s += std::to_string(pts[i].y);
  }
  return s;
}

}  // namespace win

void WinSetTraceSink(WinTraceSink sink, void* data) {
  win::g_sink = sink;
  win::g_sinkData = data;
}

// The flag stays with the DC, so it may be set before any sink.
void WinTraceDC(HDC dc, bool traced) {
  if (win::DCObj* d = win::DCOf(dc)) d->traced = traced;
}
