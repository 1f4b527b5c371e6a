// The robust local line smoother, in its two forms: RobustFit keeps its
// state in the task's work record and records its failures there;
// WlsSmooth, behind SMOOTHWLS_IP, keeps the same fields in a record of this
// module and returns a message number. Both run the one method below over
// whichever record they have.
#include "numerics/robust_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "numerics/builtin_support.h"
#include "numerics/num_frame.h"
#include "numerics/splines.h"
#include "numerics/work_arrays.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr const char* kModule = "rfit";
constexpr int kNoMatrix = 45504;
constexpr int kBreak = 20273;

// The fields of the work record the method uses, in the smoother's own record.
struct WlsRecord {
  float fitIntercept;
  float fitSlope;
  float fitSums[5];
  int32_t fitIterations;
  int32_t fitWindow;
  float* fitAbsResid;
  float* fitDist;
  float* fitWeights;
  float* fitX;
  float* fitY;
  float* fitScaled;
  float* fitValues;
  float* fitSpare;
};
WlsRecord g_wls;
#ifndef NDEBUG
bool g_wlsRunning = false;
#endif

template <class Record>
float** Arrays(Record& r, int k) {
  float** arrays[] = {&r.fitAbsResid, &r.fitDist, &r.fitWeights, &r.fitX,
                      &r.fitY,        &r.fitScaled, &r.fitValues, &r.fitSpare};
  return arrays[k];
}
constexpr int kArrayCount = 8;

double Cube(double v) { return v * v * v; }

// The neighbourhood of at least 3 points that the fraction f of m points gives.
int32_t Window(int32_t m, float f) {
  const double wanted = double(m) * f;
  return wanted >= 3 ? static_cast<int32_t>(std::min(wanted, double(INT32_MAX))) : 3;
}

// Tricube weights of the distances to x[i], over the (q+1)-th smallest one.
template <class Record>
void RobustLocalWeights(Record& r, const float* x, int32_t i, int32_t m) {
  for (int32_t j = 0; j < m; ++j) r.fitDist[j] = std::fabs(x[i] - x[j]);
  HeapSortFloats(r.fitDist, size_t(m));
  const int32_t q = r.fitWindow;
  // With no more points than the window the bandwidth is stretched past the
  // farthest one, so that every point keeps a weight.
  const double d = q < m ? double(r.fitDist[q]) : double(r.fitDist[m - 1]) * (double(q) + 1) / m;
  for (int32_t j = 0; j < m; ++j) {
    const double u = std::fabs(double(x[i]) - x[j]) / d;
    r.fitScaled[j] = static_cast<float>(u);
    r.fitWeights[j] = u >= 1.0 ? 0.0f : static_cast<float>(Cube(1.0 - Cube(u)));
  }
}

// The weighted line through the sums {w x^2, w y, w x y, w, w x}.
template <class Record>
void RobustLocalLine(Record& r, const double* sums) {
  double det = sums[3] * sums[0] - sums[4] * sums[4];
  if (det == 0.0) det = 0.1;
  r.fitIntercept = static_cast<float>((sums[0] * sums[1] - sums[4] * sums[2]) / det);
  r.fitSlope = static_cast<float>((sums[3] * sums[2] - sums[4] * sums[1]) / det);
  for (int k = 0; k < 5; ++k) r.fitSums[k] = static_cast<float>(sums[k]);
}

void AddPoint(double* sums, double x, double y, double w) {
  sums[0] += w * x * x;
  sums[1] += w * y;
  sums[2] += w * x * y;
  sums[3] += w;
  sums[4] += w * x;
}

// One position above the middle of the sorted residuals, kept inside them.
double RobustScale(float* sorted, int32_t count) {
  HeapSortFloats(sorted, size_t(count));
  const int32_t half = count / 2;
  double s = count % 2 != 0 ? sorted[std::min(half + 1, count - 1)]
                            : 0.5 * (double(sorted[half]) + sorted[std::min(half + 1, count - 1)]);
  return s == 0.0 ? 0.1 : s;
}

// Bisquare re-weighting of the neighbourhood of the current point.
template <class Record>
void RobustIterate(Record& r, const float* x, const float* y, int32_t m) {
  int32_t kept = 0;
  for (int32_t j = 0; j < m; ++j) {
    if (!(r.fitScaled[j] <= 1.0f)) continue;
    r.fitX[kept] = x[j];
    r.fitY[kept] = y[j];
    r.fitWeights[kept] = r.fitWeights[j];
    ++kept;
  }
  // The window's q + 1 positions, or as many as were kept.
  const int32_t last = std::min(r.fitWindow, kept - 1);
  const int32_t inScale = std::min(r.fitWindow, kept);
  if (inScale < 1) return;
  for (int32_t step = 0; step < r.fitIterations; ++step) {
    for (int32_t k = 0; k <= last; ++k)
      r.fitAbsResid[k] = std::fabs(r.fitY[k] - r.fitSlope * r.fitX[k] - r.fitIntercept);
    std::copy(r.fitAbsResid, r.fitAbsResid + inScale, r.fitDist);
    const double scale = RobustScale(r.fitDist, inScale);
    double sums[5] = {};
    for (int32_t k = 0; k <= last; ++k) {
      const double v = r.fitAbsResid[k] / (6.0 * scale);
      const double robust = std::fabs(v) >= 1.0 ? 0.0 : (1.0 - v * v) * (1.0 - v * v);
      r.fitDist[k] = static_cast<float>(robust * r.fitWeights[k]);
      AddPoint(sums, r.fitX[k], r.fitY[k], r.fitDist[k]);
    }
    RobustLocalLine(r, sums);
  }
}

// The fitted value of every point into fitValues; false when `stop` says
// so before a point.
template <class Record, class Stop>
bool FitEveryPoint(Record& r, const float* x, const float* y, int32_t m, Stop stop) {
  if (m == 1) {
    r.fitValues[0] = y[0];
    return !stop(0);
  }
  for (int32_t i = 0; i < m; ++i) {
    if (stop(i)) return false;
    RobustLocalWeights(r, x, i, m);
    double sums[5] = {};
    for (int32_t j = 0; j < m; ++j) AddPoint(sums, x[j], y[j], r.fitWeights[j]);
    RobustLocalLine(r, sums);
    if (r.fitIterations > 0) RobustIterate(r, x, y, m);
    r.fitValues[i] = r.fitIntercept + r.fitSlope * x[i];
  }
  return true;
}

// The eight work arrays of the work record, freed on every way out.
class WorkRecordArrays {
 public:
  explicit WorkRecordArrays(NumericsWork* work) : work_(work) {}
  ~WorkRecordArrays() {
    for (int k = 0; k < kArrayCount; ++k) NumFree(Arrays(*work_, k));
  }
  WorkRecordArrays(const WorkRecordArrays&) = delete;
  WorkRecordArrays& operator=(const WorkRecordArrays&) = delete;
  bool Allocate(int32_t m) {
    for (int k = 0; k < kArrayCount; ++k) {
      *Arrays(*work_, k) = static_cast<float*>(NumAllocZeroed(size_t(std::max(m, 1)), sizeof(float)));
      if (!*Arrays(*work_, k)) return false;
    }
    return true;
  }

 private:
  NumericsWork* work_;
};

// The smoother's matrices, freed on every way out.
class WlsMatrices {
 public:
  ~WlsMatrices() {
    for (int k = 0; k < kArrayCount; ++k) *Arrays(g_wls, k) = nullptr;
  }
  bool Make(int32_t m) {
    for (int k = 0; k < kArrayCount; ++k) {
      if (!buffers_[k].Make(m)) return false;
      *Arrays(g_wls, k) = buffers_[k].get();
    }
    return true;
  }

 private:
  FloatBuffer buffers_[kArrayCount];
};

}  // namespace

void RobustFit(float* x, float* y, int32_t n, int32_t nsteps, float f, int32_t nout, float* xout, float* yout) {
  NumericsWork* work = NumGetWork();
  if (!work || n < 0) return;
  HeapSortFloatsWith(x, y, size_t(n));
  if (NumUserBreak(kModule, 81)) return;
  work->fitIterations = nsteps;
  const int32_t m = MergeDuplicateX(x, y, n);
  if (NumUserBreak(kModule, 90)) return;
  work->fitWindow = Window(m, f);
  WorkRecordArrays arrays(work);
  if (!arrays.Allocate(m)) {
    NumReportError('F', kNumNoMemory, kModule, 114);
    return;
  }
  auto stop = [](int32_t i) { return NumUserBreak(kModule, i == 0 ? 120 : 156); };
  if (!FitEveryPoint(*work, x, y, m, stop)) return;
  SplineSmooth(x, work->fitValues, m, nout, kNaturalEnd, kNaturalEnd, xout, yout);
}

int WlsSmooth(float* x, float* y, int32_t n, int32_t nsteps, float f, int32_t nout, float* xout, float* yout) {
#ifndef NDEBUG
  assert(!g_wlsRunning && "WlsSmooth is not reentrant");
  g_wlsRunning = true;
  struct Done {
    ~Done() { g_wlsRunning = false; }
  } done;
#endif
  if (n < 0) n = 0;
  HeapSortFloatsWith(x, y, size_t(n));
  g_wls.fitIterations = nsteps;
  const int32_t m = MergeDuplicateX(x, y, n);
  g_wls.fitWindow = Window(m, f);
  WlsMatrices matrices;
  if (!matrices.Make(m)) return kNoMatrix;
  if (m >= 1 && !FitEveryPoint(g_wls, x, y, m, [](int32_t) { return UtlPollUserBreak(); })) return kBreak;
  SplineSmoothChecked(x, g_wls.fitValues, m, nout, kNaturalEnd, kNaturalEnd, xout, yout);
  return 0;
}
