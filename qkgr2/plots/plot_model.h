// What every plot class of the plug-in shares: its column layout, the point
// limit of one computation, the settings check, the shape of a computation
// of derived data and the start of a paint.
//
// A plot class derives from QkGraphClass<Self, CQkPlotBase> (or from a plot
// class such as CQkBasicLinePlot) and, when it computes derived data:
//   - keeps a cached copy of each attribute its derived data depend on and
//     answers SyncSettings(flag) with a QkSettingsCheck over them;
//   - names its derived vectors in GetOwnDerivedVectors (they start stale)
//     and answers GetDerivedColumnKind/Info/Name for them;
//   - answers ComputeDerivedData through QkComputeDerivedData;
//   - begins its drawer's Paint with QkBeginPlotPaint.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qkgsys.h"

// One computation or drawing takes fewer points than this.
inline constexpr int32_t kQkPlotPointLimit = 16000;

// ---------------------------------------------------------------- column layouts
// The records GetColumnLayout answers, one per class (and per attribute case
// of the bar and error-bar plots). The framework reads them.
inline constexpr QKCOLUMNLAYOUT kQkBoxPlotLayout{{2, 4, 3, 1, 1}};
inline constexpr QKCOLUMNLAYOUT kQkLineTypeLayout{{2, 4, 5, 6, 6}};
inline constexpr QKCOLUMNLAYOUT kQkErrorBarCappedLayout{{2, 4, 4, 3, 8}};  // 1131 non-zero
inline constexpr QKCOLUMNLAYOUT kQkErrorBarLayout{{2, 4, 4, 3, 1}};        // 1131 zero
inline constexpr QKCOLUMNLAYOUT kQkHiLowLayout{{2, 4, 4, 3, 3}};
inline constexpr QKCOLUMNLAYOUT kQkVectorPlotLayout{{1, 4, 4, 3, 3}};
inline constexpr QKCOLUMNLAYOUT kQkBarSingleLayout{{2, 4, 3, 1, 1}};          // 1032 = 1
inline constexpr QKCOLUMNLAYOUT kQkBarGroupedErrorLayout{{2, 4, 4, 3, 1}};    // 1032 = 2, 1109 non-zero
inline constexpr QKCOLUMNLAYOUT kQkBarGroupedLayout{{2, 4, 3, 1, 1}};         // 1032 = 2, 1109 zero
inline constexpr QKCOLUMNLAYOUT kQkBarOtherErrorLayout{{2, 4, 4, 1, 1}};      // other 1032, 1109 non-zero
inline constexpr QKCOLUMNLAYOUT kQkBarOtherLayout{{2, 4, 3, 1, 1}};           // other 1032, 1109 zero
inline constexpr QKCOLUMNLAYOUT kQkAreaPlotLayout{{2, 4, 3, 1, 1}};
inline constexpr QKCOLUMNLAYOUT kQkContourPlotLayout{{3, 4, 4, 2, 2}};
inline constexpr QKCOLUMNLAYOUT kQkHistogramLayout{{1, 7, 6, 7, 7}};

// The bar plot's record for its attributes 1032 and 1109, the error-bar
// plot's for its 1131.
const QKCOLUMNLAYOUT* QkBarPlotLayout(int16_t kind1032, int16_t errors1109);
const QKCOLUMNLAYOUT* QkErrorBarPlotLayout(int16_t caps1131);

// ---------------------------------------------------------------- settings check
// One run of a class's settings check: each Compare copies the attribute
// into its cache when they differ; Finish ends the run.
class QkSettingsCheck {
 public:
  explicit QkSettingsCheck(CQkPlotBase& plot) : plot_(plot) {}

  template <class T>
  void Compare(T& cache, const T& value) {
    if (!Same(cache, value)) {
      cache = value;
      changed_ = true;
    }
  }
  // With the class's own sameness (a value that counts as unchanged).
  template <class T, class Equal>
  void Compare(T& cache, const T& value, Equal same) {
    if (!same(cache, value)) {
      cache = value;
      changed_ = true;
    }
  }
  // The legend text: a change invalidates vectors 0 and 1 at once.
  void CompareLegend(std::string& cache, const std::string& value);
  bool Changed() const { return changed_; }

  // 0 while the plot's derived data are locked, whatever changed. On a
  // change vectors 0 and 1 and the derived ones are invalidated, and with
  // the flag set a recomputation is requested: 1. Else 0.
  int16_t Finish(std::span<const int16_t> derived, int16_t flag);

 private:
  template <class T>
  static bool Same(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>)
      return std::memcmp(&a, &b, sizeof a) == 0 || a == b;  // NaN equals its own pattern
    else
      return a == b;
  }

  CQkPlotBase& plot_;
  bool changed_ = false;
};

// ---------------------------------------------------------------- computations
// The points a computation works on: vectors 0 and 1, rows with either one
// missing dropped. A vector that is empty while the other is not reads as
// the row numbers 1, 2, ...
struct QkPlotPoints {
  std::vector<float> x, y;
  int32_t count = 0;
};

// What a computation gives: derived vectors and their values.
using QkDerivedResults = std::vector<std::pair<int16_t, std::vector<float>>>;

// The shape of ComputeDerivedData. It first clears the task's numeric error
// word and table, then reads the points (both vectors empty, no rows, or
// kQkPlotPointLimit points or more: 0) and runs the computation, which
// returns false when it has no results. The results are stored, or empty
// vectors in place of every derived one when there are none, the numeric
// error word is above 0 afterwards, or memory ran out. The pending numeric
// errors are then reported. 1 once the computation ran; every path without
// results leaves the derived vectors empty.
int16_t QkComputeDerivedData(CQkPlotBase& plot, std::span<const int16_t> derived,
                             const std::function<bool(const QkPlotPoints&, QkDerivedResults*)>& compute);

// Empties each of the derived vectors.
void QkStoreEmptyVectors(CQkPlotBase& plot, std::span<const int16_t> derived);

// ---------------------------------------------------------------- painting
// The start of every plot drawer's Paint: the plot's settings check with
// flag 1 (a change draws nothing: the recomputation it asked for redraws),
// nothing while hidden, then the plot's units. True when the paint goes on.
bool QkBeginPlotPaint(CQkPlotBase* plot, int16_t hidden);

// A length in the units of the object's sheet (inches without one) as whole
// sheet units; symbol heights and caps divide it by the drawing scale.
int16_t QkPlotLengthToSheet(CQkCmdObject* object, float length);
// That length divided by the shared work record's drawing scale (1 when
// there is none or it is 0), for QKGC's symbol height.
float QkPlotSymbolHeight(CQkCmdObject* object, float length);
