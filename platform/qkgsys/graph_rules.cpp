// Small rules the graph classes share: tick-label formats, default fills
// and level lists.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "qkgsys.h"

namespace {

// Picks tick-label formats and default fills, and reads and checks level lists, keeping no state
// between calls. The automatic tick format tries growing numbers of decimals until rounding
// changes neither value by more than a millionth of itself. Parsing a level list does not check
// its order; that is left to the separate check.
bool ExactAt(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  double shown = std::round(value * scale) / scale;
  return std::fabs(shown - value) <= 1e-6 * std::fabs(value);
}

}  // namespace

void QkTickLabelFormat(int16_t, int16_t argumentA, float firstTick, float interval, int16_t logarithmic,
                       char format[10]) {
  if (logarithmic) {
    std::strcpy(format, "%g");
    return;
  }
  // A first tick of 0.5 and an interval of 0.25 need two decimals, giving "%.2f". The search stops
  // at six even if neither value is exact there.
  int decimals = 0;
  if (argumentA > 0) {
    // The cap keeps the format to two digits, so it fits the ten characters.
    decimals = argumentA > 99 ? 99 : argumentA;
  } else {
    while (decimals < 6 && !(ExactAt(firstTick, decimals) && ExactAt(interval, decimals))) ++decimals;
  }
  std::snprintf(format, 10, "%%.%df", decimals);
}

int QkDefaultFill(int kind, int index, int16_t values[3]) {
  static const int16_t kCycle[] = {9, 12, 10, 14, 13, 11, 1, 4, 2, 6, 5, 3, 8, 7};
  if (kind == 1) {
    values[0] = 9;
  } else if (kind == 2) {
    int n = static_cast<int>(std::size(kCycle));
    // The second remainder brings negative indexes into range: -1 becomes 13 and picks 7, and 14
    // wraps to 0 and picks 9.
    values[0] = kCycle[((index % n) + n) % n];
  } else {
    return 0;
  }
  values[1] = values[2] = 0;
  return 1;
}

// Both texts add to one list, so "1, 2" and "3" give 1, 2, 3. On failure the levels read so far
// remain in it.
int QkParseLevelList(const char* first, const char* second, std::vector<float>* levels) {
  levels->clear();
  for (const char* text : {first, second}) {
    if (!text) continue;
    std::string t(text);
    for (size_t at = 0; at < t.size();) {
      at = t.find_first_not_of(" \t,", at);
      if (at == std::string::npos) break;
      size_t end = t.find_first_of(" \t,", at);
      if (end == std::string::npos) end = t.size();
      float v = 0;
      auto [p, error] = std::from_chars(t.data() + at, t.data() + end, v);
      // The whole word must be a number, so "2x" fails instead of giving 2.
      if (error != std::errc() || p != t.data() + end) return 0;
      levels->push_back(v);
      at = end;
    }
  }
  return 1;
}

// Accepts up to 100 finite, strictly rising levels. Equal neighbours fail, and an empty list
// passes.
int QkCheckLevelList(std::span<const float> levels) {
  if (levels.size() > 100) return 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!std::isfinite(levels[i])) return 0;
    if (i > 0 && !(levels[i] > levels[i - 1])) return 0;
  }
  return 1;
}
