// An axis's range: its six computed fields and four texts from its range
// attributes and the plots drawn against it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph2d.h"
#include "qkgrc.h"

namespace {

// The starting value of the searches for extremes. A variable that still holds it, or its
// negative, after the loop over the plots got no value from a plot, and a fixed fallback replaces
// it.
constexpr float kLargest = 3.4028235e38f;
constexpr float kTinyLog = 3.3699799e-38f;
constexpr size_t kTextLimit = 119;

// At most 119 bytes, never cutting a UTF-8 character in two.
std::string Cut(const std::string& text) {
  if (text.size() <= kTextLimit) return text;
  // text[end] is the first byte that would be dropped. While it is a continuation byte the cut
  // moves back, until a character's lead byte is the first one dropped. With 118 ASCII bytes
  // before a three-byte character, end goes from 119 to 118 and the whole character goes.
  size_t end = kTextLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

char* HeapCopy(const std::string& text) {
  auto* copy = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(text.size() + 1)));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool SameText(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

bool SameRange(const QkAxisRange& a, const QkAxisRange& b) {
  return a.minimum == b.minimum && a.maximum == b.maximum && a.firstTick == b.firstTick && a.lastTick == b.lastTick &&
         a.major == b.major && a.minor == b.minor;
}

// "%+.1e" with the two characters after the first digit removed.
float OneDigit(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1e", static_cast<double>(value));
  size_t length = std::strlen(text);
  // 0.0347 prints as +3.5e-02; removing the point and the second digit gives +3e-02, so the result
  // is 0.03. The kept digit is not rounded up: 3.7 becomes 3. The length test leaves +inf and +nan
  // whole.
  if (length > 4) std::memmove(text + 2, text + 4, length - 3);
  return static_cast<float>(std::strtod(text, nullptr));
}

}  // namespace

float QkRoundToOneDigit(float value) {
  float result = OneDigit(value);
  return result > 0 ? result : 0.1f;
}

float QkPositiveOrDefault(float value) { return value > 0 ? value : 0.2f; }

int CQkGcAxis2D::ComputeRange() {
  // A caller that finds the guard taken waits on it and reports no change; it computes nothing
  // itself.
  if (!UtlTryLock(&guard_)) {
    UtlWaitLock(&guard_);
    return 0;
  }
  struct Release {
    UtlLockToken* guard;
    ~Release() { UtlClearLock(guard); }
  } release{&guard_};

  const int16_t direction = IsVertical() ? 1 : 0;
  // Plots adjust these copies, not the attributes. Code 0 means a value given by the attribute,
  // and code 1 lets the plots choose another code.
  int16_t codes[5] = {minimum_.code, maximum_.code, firstTick_.code, lastTick_.code, major_.code};
  float dataMin = kLargest, dataMax = -kLargest, minMargin = -kLargest, maxMargin = -kLargest;
  float smallest = kLargest, forcedValue = 0, appliedMin = 0, appliedMax = 0;
  int16_t minorAllowed = 1, forced = 0, firstCount = 0, secondCount = 0;

  auto* graph = dynamic_cast<CQkGraphBase*>(GetOwner());
  // Leaving here keeps the former range and texts, since nothing has been detached yet.
  if (!graph) return 0;
  int number = GetAxisNumber();
  if (number < 1) number = 1;

  const QkAxisRange before = range_;
  // The old texts are set aside instead of freed, because the change test at the end compares them
  // with the new ones.
  char* oldTexts[4] = {text1_, text2_, sheetText_, columnText_};
  text1_ = text2_ = sheetText_ = columnText_ = nullptr;
  int changed = 0;
  try {
    bool askTexts = true, askColumns = true;
    for (int i = 0; i < graph->GetChildCount(); ++i) {
      if (graph->GetChildRole(i) != "Plot") continue;
      auto* plot = dynamic_cast<CQkPlotBase*>(graph->GetChild(i));
      if (!plot || plot->GetScaleParticipation() != 1) continue;
      if ((direction ? plot->GetYAxisNumber() : plot->GetXAxisNumber()) != number) continue;
      // Each matching plot receives the code the one before it returned, so the order of the
      // graph's children can decide the outcome.
      if (minimum_.code == 1) codes[0] = plot->AdjustMinimumCode(direction, codes[0]);
      if (maximum_.code == 1) codes[1] = plot->AdjustMaximumCode(direction, codes[1]);
      if (firstTick_.code == 1) codes[2] = plot->AdjustFirstTickCode(direction, codes[2]);
      if (lastTick_.code == 1) codes[3] = plot->AdjustLastTickCode(direction, codes[3]);
      if (major_.code == 1) codes[4] = plot->AdjustMajorSpacingCode(direction, codes[4]);
      dataMin = std::fmin(dataMin, plot->GetDataMinimum(direction));
      dataMax = std::fmax(dataMax, plot->GetDataMaximum(direction));
      minMargin = std::fmax(minMargin, plot->GetMinimumMargin(direction));
      maxMargin = std::fmax(maxMargin, plot->GetMaximumMargin(direction));
      smallest = std::fmin(smallest, plot->GetSmallestPositive(direction));
      // One plot answering 0 turns automatic minor ticks off for the whole axis.
      minorAllowed = std::min(minorAllowed, plot->GetMinorTicksAllowed(direction));
      if (plot->HasForcedLogMinimum(direction)) {
        forced = 1;
        forcedValue = plot->GetForcedLogMinimum(direction);
      }
      std::string first, second;
      if (askTexts && plot->GetAxisTexts(direction, &first, &second)) {
        // The first plot that answers ends the search even if one of its texts is empty, whereas
        // the column search below goes on until a plot has both names.
        askTexts = false;
        first = Cut(first);
        second = Cut(second);
        if (!first.empty() && !second.empty()) {
          text1_ = HeapCopy(first);
          text2_ = HeapCopy(second);
        }
      }
      if (askColumns) {
        std::string sheet = Cut(plot->GetVectorSheetName(direction));
        std::string column = Cut(plot->GetDerivedColumnName(direction));
        if (!sheet.empty() && !column.empty()) {
          askColumns = false;
          sheetText_ = HeapCopy(sheet);
          columnText_ = HeapCopy(column);
        }
      }
    }
    if (dataMin == kLargest) dataMin = 1;
    if (dataMax == -kLargest) dataMax = 10;
    if (smallest == kLargest) smallest = 1;
    if (minMargin == -kLargest) minMargin = 0.1f;
    if (maxMargin == -kLargest) maxMargin = 0.1f;

    QkAxisRange& r = range_;
    // Codes 2 and 3 tie an end to the data minimum or maximum, so with data from 2 to 8 a minimum
    // code of 3 and a maximum code of 2 start the axis at 8 and end it at 2. An unlisted code
    // leaves the end from the previous computation.
    switch (codes[0]) {
      case 0: r.minimum = minimum_.value; break;
      case 1:
      case 2: r.minimum = log_ && dataMin < kTinyLog ? 0.1f : dataMin; break;
      case 3: r.minimum = dataMax; break;
      default: break;
    }
    if (codes[0] != 0) appliedMin = minMargin;
    switch (codes[1]) {
      case 0: r.maximum = maximum_.value; break;
      case 1:
      case 3: r.maximum = log_ && dataMax < kTinyLog ? 0.2f : dataMax; break;
      case 2: r.maximum = dataMin; break;
      default: break;
    }
    if (codes[1] != 0) appliedMax = maxMargin;
    r.firstTick = firstTick_.code == 0 ? firstTick_.value : r.minimum;
    r.lastTick = lastTick_.code == 0 ? lastTick_.value : r.maximum;
    if (major_.code == 0) {
      if (majorMode_ == 1) {
        r.major = major_.first;
      } else {
        firstCount = static_cast<int16_t>(QkSaturateWord(major_.first));
        secondCount = static_cast<int16_t>(QkSaturateWord(major_.second));
      }
    }
    if (!log_) {
      QkLinearAxisScaling(dataMin, dataMax, &r.minimum, &r.maximum, &r.firstTick, &r.lastTick, &r.major, &firstCount,
                          secondCount, majorMode_ == 1 ? 1 : 0, smallest, codes[0], codes[1], codes[2], codes[3],
                          codes[4], forced, forcedValue, appliedMin, appliedMax);
    } else {
      if (!(forcedValue > 0)) forcedValue = 1;
      if (forced) r.minimum = forcedValue;
      if (r.minimum > r.maximum) std::swap(r.minimum, r.maximum);
      if (r.minimum > 0 && r.maximum > 0) {
        // The margins are fractions of the decades between the ends, measured before either end
        // moves. From 1 to 1000 with margins of 0.1 there are 3 decades, so the ends move by 0.3
        // decade to about 0.501 and 1995; rounding then makes the minimum 0.5.
        double decades = std::log10(std::fabs(static_cast<double>(r.maximum) / r.minimum));
        if (appliedMin != 0) r.minimum = static_cast<float>(r.minimum * std::pow(0.1, decades * appliedMin));
        if (appliedMax != 0) r.maximum = static_cast<float>(r.maximum * std::pow(10.0, decades * appliedMax));
      }
      r.minimum = QkRoundToOneDigit(r.minimum);
      r.maximum = QkPositiveOrDefault(r.maximum);
      // Equal ends would leave no range and a major spacing of 0; two ends at 2 become 1 and 3.
      if (r.minimum == r.maximum) {
        float v = r.minimum;
        r.minimum = v * 0.5f;
        r.maximum = v * 1.5f;
      }
      r.major = (r.maximum - r.minimum) * 0.1f;
    }
    // Unless its code is 1, minor_ holds a spacing in mode 1 and otherwise a number of parts: 4
    // with a major spacing of 2 gives 0.5. A count of 0 gives a spacing of 0 without dividing by
    // it.
    if (minor_.code == 1)
      r.minor = minorAllowed ? r.major * 0.5f : 0.0f;
    else if (minorMode_ == 1)
      r.minor = minor_.value;
    else
      r.minor = minor_.value > 0 ? r.major / minor_.value : 0.0f;

    // Telling the graph of a range that did not move would ask for a
    // redraw on every drawing, and drawing would never stop.
    changed = !SameRange(before, r) || !SameText(oldTexts[0], text1_) || !SameText(oldTexts[1], text2_) ||
              !SameText(oldTexts[2], sheetText_) || !SameText(oldTexts[3], columnText_);
    // Only the title of this axis's own direction is announced to the graph, after the graph has
    // been told of the range itself. The guard is still held during these calls.
    if (changed) {
      if (auto* graph2d = dynamic_cast<CQkGcGraph2D*>(graph)) graph2d->RangeChanged();
      graph->OnRangeChanged();
      const char* titleRole = direction ? "YAxisTitle" : "XAxisTitle";
      for (int i = 0; i < GetChildCount(); ++i)
        if (GetChildRole(i) == titleRole)
          if (auto* title = dynamic_cast<CQkGraphObject*>(GetChild(i))) graph->OnChildUpdated(title);
    }
  }
  QK_CATCH_FRAMEWORK
  for (char* old : oldTexts) UtlFree(old);
  return changed;
}
