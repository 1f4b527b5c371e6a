// What the probe's line files share to read their words and print: a bad
// argument raised as its text, numbers read whole and exactly, objects
// found as the class a line needs.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>

#include "graph_commands.h"

namespace probe {

struct Bad {
  std::string text;
};

inline double Real(const std::string& text) {
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) throw Bad{"not a number: " + text};
  return v;
}

inline long Whole(const std::string& text, long low, long high) {
  long v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size() || v < low || v > high)
    throw Bad{"not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text};
  return v;
}

inline std::string G(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

inline void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

template <class T>
T* As(const GraphObjectFinder& find, const std::string& path, const char* what) {
  auto* object = dynamic_cast<T*>(find(path));
  if (!object) throw Bad{std::string("not ") + what + ": " + path};
  return object;
}

}  // namespace probe
