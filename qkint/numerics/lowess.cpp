// LOWESS: at each abscissa a line fitted by weighted least squares to the
// nearest fraction of the points, tricube distance weights, repeated with
// bisquare robustness weights from the residuals. The window only moves
// right, each fit scans only its window, and points within delta of the
// last fitted one are interpolated.
#include <algorithm>
#include <cmath>

#include "numerics/num_frame.h"
#include "numerics/work_arrays.h"
#include "qknum.h"

namespace {

constexpr const char* kModule = "gclow";

double Cube(double v) { return v * v * v; }

// Positions are 1-based, as the method is written.
struct Points {
  const float* x;
  const float* y;
  int32_t n;
  double X(int32_t i) const { return x[i - 1]; }
  double Y(int32_t i) const { return y[i - 1]; }
};

// The fitted value at xs from the window nleft..nright into *ys: 0, or 1
// when every weight is zero. Tricube distance weights, times the robustness
// weights rw with userw; the line through the weighted points is taken at
// xs. One pass gathers the weighted sums about xs that the normalised
// weights, their mean and their spread come from.
int LowessLocalFit(const Points& p, double xs, double* ys, int32_t nleft, int32_t nright, bool userw,
                   const float* rw) {
  const double range = p.X(p.n) - p.X(1);
  const double h = std::max(xs - p.X(nleft), p.X(nright) - xs);
  const double h9 = 0.999 * h;
  const double h1 = 0.001 * h;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, sy = 0.0, sdy = 0.0;
  for (int32_t j = nleft; j <= p.n; ++j) {
    const double d = p.X(j) - xs;
    const double r = std::fabs(d);
    if (r <= h9) {
      double w = r <= h1 ? 1.0 : Cube(1.0 - Cube(r / h));
      if (userw) w *= rw[j - 1];
      const double y = p.Y(j);
      s0 += w;
      s1 += w * d;
      s2 += w * d * d;
      sy += w * y;
      sdy += w * d * y;
    } else if (d > 0) {
      break;  // beyond the window on the right; ties at its edge were taken
    }
  }
  if (s0 <= 0.0) return 1;
  double fitted = sy / s0;
  if (h > 0.0) {
    const double mean = s1 / s0;
    const double spread = std::max(s2 / s0 - mean * mean, 0.0);
    if (std::sqrt(spread) > 0.001 * range) fitted += -mean / spread * (sdy / s0 - mean * sy / s0);
  }
  *ys = fitted;
  return 0;
}

// One pass over every point; false after a user break.
bool FitPass(const Points& p, int32_t ns, double delta, bool userw, float* ys, const float* rw) {
  const int32_t n = p.n;
  int32_t nleft = 1;
  int32_t nright = ns;
  int32_t last = 0;
  int32_t i = 1;
  for (;;) {
    while (nright < n && p.X(i) - p.X(nleft) > p.X(nright + 1) - p.X(i)) {
      ++nleft;
      ++nright;
    }
    double fitted = 0.0;
    ys[i - 1] = LowessLocalFit(p, p.X(i), &fitted, nleft, nright, userw, rw) == 1 ? p.y[i - 1]
                                                                                     : static_cast<float>(fitted);
    if (last < i - 1) {
      const double span = p.X(i) - p.X(last);
      for (int32_t j = last + 1; j < i; ++j) {
        const double alpha = (p.X(j) - p.X(last)) / span;
        ys[j - 1] = static_cast<float>(alpha * ys[i - 1] + (1.0 - alpha) * ys[last - 1]);
      }
    }
    last = i;
    const double cut = p.X(last) + delta;
    int32_t m = last + 1;
    for (; m <= n; ++m) {
      if (p.X(m) > cut) break;
      if (p.X(m) == p.X(last)) {
        ys[m - 1] = ys[last - 1];
        last = m;
      }
    }
    // Two positions back from the first point beyond the cut.
    i = std::max(last + 1, m - 2);
    if (NumUserBreak(kModule, 91)) return false;
    if (last >= n) return true;
  }
}

}  // namespace

void Lowess(const float* x, const float* y, int32_t n, float f, int32_t nsteps, float delta, float* ys, float* rw,
            float* res, int16_t /*unused*/) {
  if (n < 1) return;
  if (n < 2) {
    ys[0] = y[0];
    return;
  }
  const double wanted = double(f) * n;
  int32_t ns = wanted < n ? static_cast<int32_t>(std::max(wanted, 0.0)) : n;
  ns = std::max(ns, 2);
  const Points p{x, y, n};
  // At least the one pass that fills ys.
  if (nsteps < 0) nsteps = 0;
  for (int32_t iter = 1; iter <= nsteps + 1; ++iter) {
    if (!FitPass(p, ns, delta, iter > 1, ys, rw)) return;
    for (int32_t k = 0; k < n; ++k) res[k] = static_cast<float>(double(y[k]) - ys[k]);
    if (iter > nsteps) break;
    for (int32_t k = 0; k < n; ++k) rw[k] = std::fabs(res[k]);
    HeapSortFloats(rw, size_t(n));
    // Six times the median absolute residual.
    const double cmad = 3.0 * (double(rw[n - n / 2 - 1]) + rw[n / 2]);
    const double c1 = 0.001 * cmad;
    const double c9 = 0.999 * cmad;
    for (int32_t k = 0; k < n; ++k) {
      const double r = std::fabs(res[k]);
      if (r <= c1) {
        rw[k] = 1.0f;
      } else if (r > c9) {
        rw[k] = 0.0f;
      } else {
        const double u = r / cmad;
        rw[k] = static_cast<float>((1.0 - u * u) * (1.0 - u * u));
      }
    }
    if (NumUserBreak(kModule, 127)) return;
  }
}
