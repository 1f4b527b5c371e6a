// Curve smoothing over arrays, on the numerics of the interpreter library.
#include "plots/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "plots/plot_model.h"
#include "qkcmd.h"
#include "qkgsys.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr double kSortTolerance = 1.0e-10;
constexpr float kPercent = 0.01f;
constexpr float kLeastWindow = 3.1f;  // about three points
constexpr float kLargestSpan = 1.0f;
constexpr int32_t kLowessExactPoints = 100;  // more points get an interpolation distance
constexpr float kLowessDeltaFraction = 0.02f;
constexpr int32_t kLeastLocalPoints = 4;
constexpr uint16_t kScaleTypeAttribute = 1029;

void Report(int number, const char* text = "") { UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition); }

// Each y travels with its x, and the message appears only when a sort was really needed.
void SortOnX(std::vector<float>& x, std::vector<float>& y, const char* message) {
  if (!QkNeedsSortOnX(x)) return;
  HeapSortFloatsWith(x.data(), y.data(), x.size());
  Report(10246, message);
}

// A missing axis, or one that does not supply the attribute, counts as linear.
bool IsLogAxis(CQkCmdObject* graph, int16_t number, int kind) {
  CQkAxisBase* axis = QkGetAxisByNumber(graph, number, kind);
  if (!axis) return false;
  CQkAttrValue scale(kScaleTypeAttribute, int16_t{0});
  return scale.Fill(axis) && scale.Short() == 1;
}

}  // namespace

// Kinds below 1 get 14/15 too, which gives QkSmoothCurve a pair to empty when there is no
// smoothing.
QkCurveVectors QkCurveVectorsOf(int16_t kind) {
  if (kind == kQkLowess) return {18, 19};
  if (kind == kQkRobustFit) return {16, 17};
  return {14, 15};
}

int QkNeedsSortOnX(std::span<const float> x) {
  // Writing i + 1 < size keeps an empty span from wrapping the unsigned length. Equal positive
  // neighbours ask for a sort: for 100 and 100 the step 0 is below 1.0e-8. Two zeros do not, since
  // 0 is not below 0.
  for (size_t i = 0; i + 1 < x.size(); ++i)
    if (double(x[i + 1]) - double(x[i]) < kSortTolerance * double(x[i])) return 1;
  return 0;
}

// Values of 0 or less stay as they are.
void QkLog10Positive(std::span<float> values) {
  for (float& v : values)
    if (v > 0) v = std::log10(v);
}

void QkPow10Array(std::span<float> values) {
  for (float& v : values) v = static_cast<float>(std::pow(10.0, double(v)));
}

void QkDropNonPositive(std::vector<float>* x, std::vector<float>* y, bool logX, bool logY) {
  if (!logX && !logY) return;
  size_t kept = 0;
  for (size_t i = 0; i < x->size() && i < y->size(); ++i) {
    // The negated test also drops NaN, which a plain comparison with <= 0 would let through.
    if ((logX && !((*x)[i] > 0)) || (logY && !((*y)[i] > 0))) continue;
    (*x)[kept] = (*x)[i];
    (*y)[kept] = (*y)[i];
    // Rows are packed in place; kept never passes i, so no row is overwritten before it has been
    // read. With logX, x values 1, 0, 3 become 1, 3 and their y values follow.
    ++kept;
  }
  x->resize(kept);
  y->resize(kept);
}

bool QkSmoothPoints(std::vector<float>& x, std::vector<float>& y, const QkSmoothingSettings& settings, bool logX,
                    bool logY, std::vector<float>* curveX, std::vector<float>* curveY) {
  curveX->clear();
  curveY->clear();
  if (settings.kind < 1) return false;
  // Dropping comes before counting, so m and every limit derived from it refer to the points that
  // can be used.
  QkDropNonPositive(&x, &y, logX, logY);
  const int32_t m = static_cast<int32_t>(std::min(x.size(), y.size()));
  if (m == 0) return false;

  int32_t p = settings.points;
  float span = settings.spanPercent * kPercent;
  if (settings.kind == kQkSpline) {
    // Asking for 100 curve points over 150 data points gives 150.
    if (p < m) {
      p = m;
      Report(10503);
    }
  } else {
    // Here the curve must have more points than the data: 100 asked for over 100 data points gives
    // 101.
    if (m >= p) {
      p = m + 1;
      Report(10504);
    }
    if (m < kLeastLocalPoints) {
      Report(506);
      return false;
    }
    // The window must hold three whole points. At 20 percent of 10 points it holds 2, so the span
    // becomes 3.1 / 10 = 0.31.
    if (std::trunc(span * float(m)) < 3.0f) {
      span = kLeastWindow / float(m);
      Report(10505);
    }
    // With at least 4 points the raised span is at most 3.1 / 4 = 0.775, so this cap acts only on
    // percentages above 100.
    if (span > kLargestSpan) span = kLargestSpan;
  }

  curveX->resize(size_t(p));
  curveY->resize(size_t(p));
  if (logX) QkLog10Positive({x.data(), size_t(m)});
  if (logY) QkLog10Positive({y.data(), size_t(m)});

  switch (settings.kind) {
    case kQkSpline: {
      // A non-zero code takes precedence over the slope, which is then ignored.
      const float left = settings.leftCode ? kNaturalEnd : settings.leftSlope;
      const float right = settings.rightCode ? kNaturalEnd : settings.rightSlope;
      SortOnX(x, y, "Data was sorted on X for spline curve.");
      SplineSmooth(x.data(), y.data(), m, p, left, right, curveX->data(), curveY->data());
      break;
    }
    // For 200 points whose x run from 0 to 50 the distance is 0.02 * 50 = 1; for 100 points or
    // fewer it is 0.
    case kQkLowess: {
      // The distance is taken before the sort, as the data come.
      const float delta = m > kLowessExactPoints ? kLowessDeltaFraction * (x[size_t(m) - 1] - x[0]) : 0.0f;
      SortOnX(x, y, "Data was sorted on X for lowess curve.");
      const size_t count = static_cast<size_t>(m);
      std::vector<float> weights(count), residuals(count), fitted(count);
      Lowess(x.data(), y.data(), m, span, settings.iterations, delta, fitted.data(), weights.data(),
             residuals.data(), 0);
      // Lowess yields fitted values only at the data's own x, so a spline through them supplies
      // the p curve points. Its ends are natural whatever the settings' end codes say.
      SplineSmooth(x.data(), fitted.data(), m, p, kNaturalEnd, kNaturalEnd, curveX->data(), curveY->data());
      break;
    }
    case kQkRobustFit:
      RobustFit(x.data(), y.data(), m, settings.iterations, span, p, curveX->data(), curveY->data());
      break;
    default:
      for (int32_t i = 0; i < p; ++i) {
        (*curveX)[size_t(i)] = i < m ? x[size_t(i)] : 0.0f;
        (*curveY)[size_t(i)] = i < m ? y[size_t(i)] : 0.0f;
      }
      break;
  }
  // The curve was worked in logarithms, so it is raised back to data values before it is stored.
  if (logX) QkPow10Array(*curveX);
  if (logY) QkPow10Array(*curveY);
  return true;
}

int QkGetLogAxes(CQkPlotBase& plot, bool* logX, bool* logY) {
  *logX = *logY = false;
  CQkCmdObject* graph = plot.GetOwner();
  if (!graph) return 0;
  // Both axes must exist before either scale is looked at, so one missing axis leaves both flags
  // false.
  if (!QkGetAxisByNumber(graph, plot.GetXAxisNumber(), 0) || !QkGetAxisByNumber(graph, plot.GetYAxisNumber(), 1))
    return 0;
  *logX = IsLogAxis(graph, plot.GetXAxisNumber(), 0);
  *logY = IsLogAxis(graph, plot.GetYAxisNumber(), 1);
  return 1;
}

int16_t QkSmoothCurve(CQkPlotBase& plot, const QkSmoothingSettings& settings) {
  const QkCurveVectors pair = QkCurveVectorsOf(settings.kind);
  const int16_t vectors[] = {pair.x, pair.y};
  if (settings.kind < 1) {
    QkStoreEmptyVectors(plot, vectors);
    return 0;
  }
  // The numerics record their failures in the task's work record and
  // compute nothing without one.
  struct LentWork {
    NumericsWork work{};
    QkTaskData* task = UtlGetTaskData();
    // Members initialise in the order declared, so task is set before lent tests it. A work record
    // that is already there is used and left in place.
    bool lent = task && !task->pSharedContext;
    LentWork() {
      if (lent) task->pSharedContext = &work;
    }
    // Takes the local record back on every way out, exceptions included; otherwise the task would
    // keep a pointer to a dead stack object.
    ~LentWork() {
      if (lent) task->pSharedContext = nullptr;
    }
  } lent;
  bool logX = false, logY = false;
  // The result can be ignored: without axes both flags are false and the points are smoothed on a
  // linear scale.
  QkGetLogAxes(plot, &logX, &logY);
  return QkComputeDerivedData(plot, vectors, [&](const QkPlotPoints& points, QkDerivedResults* results) {
    // The smoothing sorts, drops and takes logarithms in place, so it works on copies of the
    // points it was handed.
    std::vector<float> x = points.x, y = points.y, curveX, curveY;
    if (!QkSmoothPoints(x, y, settings, logX, logY, &curveX, &curveY)) return false;
    results->emplace_back(pair.x, std::move(curveX));
    results->emplace_back(pair.y, std::move(curveY));
    return true;
  });
}
