// Cubic splines: the tridiagonal second derivatives, evenly spaced sampling,
// and the tensor-product grid spline, in arrays or in data-system vectors.
// Output counts pass through the work record; its error word says whether a
// computation failed.
#include "numerics/splines.h"

#include <algorithm>
#include <cmath>

#include "numerics/num_frame.h"
#include "numerics/work_arrays.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr const char* kModule = "smooth";

bool Failed(const NumericsWork* work) { return work->errorWord > 0; }

// The missing output slots from `from` on take the last point.
void FillWithLast(const float* x, const float* y, int32_t n, float* xout, float* yout, int32_t from, int32_t m) {
  for (int32_t j = from; j < m; ++j) {
    xout[j] = x[n - 1];
    yout[j] = y[n - 1];
  }
}

// A cursor failure is the data system's to tell; the computation fails.
bool CursorFailed(int code) {
  // Besides telling the user, a failure sets the error word. That stops the loops that test Failed
  // and makes Checked return false, since the routines here return nothing themselves.
  if (code == 0) return false;
  UtlReportMessage(code, "", kUtlNoPosition, kUtlNoPosition);
  if (NumericsWork* work = NumGetWork()) work->errorWord = 1;
  return true;
}

class Cursor {
 public:
  // Cursors opened in a row share one code: after a failure the later ones stay null and the first
  // code survives, so a single test after the last of them is enough.
  Cursor(COL* vector, int* code) : cursor_(*code ? nullptr : DsOpenRowCursor(vector, code)) {}
  ~Cursor() { DsCloseRowCursor(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  // Rows count from 1, hence the + 1 in the callers' offsets. Each call sets its own position, so
  // reads and writes may come in any order.
  int Read(int32_t row, int32_t n, float* values) {
    int code = DsSetCursorRow(cursor_, row);
    return code ? code : DsReadCursorRows(cursor_, n, values);
  }
  int Write(int32_t row, int32_t n, const float* values) {
    int code = DsSetCursorRow(cursor_, row);
    return code ? code : DsWriteCursorRows(cursor_, n, values);
  }

 private:
  DsRowCursor* cursor_;
};

// Second derivatives along x for each of the ny rows of z, written to y2 in the same layout. Only
// one row is held in memory at a time.
void RowsOfVectors(const float* x, COL* z, int32_t nx, int32_t ny, COL* y2) {
  int code = 0;
  Cursor values(z, &code);
  Cursor derivatives(y2, &code);
  if (CursorFailed(code)) return;
  NumArray<float> row, row2;
  if (!AllocateAll(size_t(nx), kModule, 446, row) || !AllocateAll(size_t(nx), kModule, 455, row2)) return;
  NumericsWork* work = NumGetWork();
  for (int32_t i = 0; i < ny && !Failed(work); ++i) {
    // With nx = 4, the row i = 2 starts at 9.
    const int32_t first = i * nx + 1;
    if (CursorFailed(values.Read(first, nx, row.get()))) return;
    SplineSecondDerivs(x, row.get(), nx, kNaturalEnd, kNaturalEnd, row2.get());
    if (CursorFailed(derivatives.Write(first, nx, row2.get()))) return;
  }
}

// The grid spline in two passes. The first samples each row of z along x, giving ny rows of nxo
// values in `samples`; the second runs a new spline down each of those nxo columns along y and
// samples it at nyo points.
void EvaluateVectors(const float* x, const float* y, COL* z, COL* y2, int32_t nx, int32_t ny, float* xout,
                     float* yout, COL* zout) {
  NumericsWork* work = NumGetWork();
  const int32_t nxo = work->splineOutCountX;
  const int32_t nyo = work->splineOutCountY;
  if (nxo <= 0 || nyo <= 0) return;
  COL* samples = DsNewVector(static_cast<int32_t>(int64_t{ny} * nxo), 'F');
  if (!samples) {
    NumReportError('F', kNumNoMemory, kModule, 526);
    return;
  }
  {
    int code = 0;
    Cursor values(z, &code);
    Cursor derivatives(y2, &code);
    Cursor sampled(samples, &code);
    Cursor out(zout, &code);
    NumArray<float> row, row2, sampleRow, column, column2, result;
    // One length serves three buffers: row and row2 take nx input values, sampleRow takes nxo
    // output values, so each is made for the larger.
    if (CursorFailed(code) || !AllocateAll(size_t(std::max(nx, nxo)), kModule, 536, row, row2, sampleRow) ||
        !AllocateAll(size_t(ny), kModule, 580, column, column2) || !AllocateAll(size_t(nyo), kModule, 588, result)) {
      DsFreeColumn(&samples);
      return;
    }
    // SplineEvaluate takes its number of slots from the work record, not from an argument. It must
    // be nxo for this pass and nyo for the next, or the buffers' lengths would not match.
    work->splineOutCount = nxo;
    for (int32_t i = 0; i < ny && !Failed(work); ++i) {
      if (CursorFailed(values.Read(i * nx + 1, nx, row.get())) ||
          CursorFailed(derivatives.Read(i * nx + 1, nx, row2.get())))
        break;
      SplineEvaluate(x, row.get(), row2.get(), nx, xout, sampleRow.get());
      if (CursorFailed(sampled.Write(i * nxo + 1, nxo, sampleRow.get()))) break;
    }
    work->splineOutCount = nyo;
    for (int32_t j = 0; j < nxo && !Failed(work); ++j) {
      bool broken = false;
      // A column lies scattered over the rows, so it is gathered value by value: with nxo = 5, j =
      // 2 and i = 3 the value is in row 18.
      for (int32_t i = 0; i < ny && !broken; ++i) broken = CursorFailed(sampled.Read(i * nxo + j + 1, 1, &column[size_t(i)]));
      if (broken) break;
      SplineSecondDerivs(y, column.get(), ny, kNaturalEnd, kNaturalEnd, column2.get());
      // After a failure column2 may not hold this column's derivatives, so it must not be
      // evaluated.
      if (Failed(work)) break;
      SplineEvaluate(y, column.get(), column2.get(), ny, yout, result.get());
      // zout has x running fastest, as z does: sample k of column j goes to row k * nxo + j + 1.
      for (int32_t k = 0; k < nyo && !broken; ++k) broken = CursorFailed(out.Write(k * nxo + j + 1, 1, &result[size_t(k)]));
      if (broken) break;
    }
  }
  DsFreeColumn(&samples);
}

bool Checked(const char* text) {
  const NumericsWork* work = NumGetWork();
  if (!work || !Failed(work)) return true;
  UtlReportMessage(346, text);
  return false;
}

}  // namespace

// Works in place because `out` never gets ahead of i, so no value is overwritten before it is
// read. For x 1, 2, 2, 3 and y 5, 4, 6, 7 the run of 2 gives (4 + 6) / 2 = 5, and the points left
// are (1, 5), (2, 5), (3, 7).
int32_t MergeDuplicateX(float* x, float* y, int32_t n) {
  if (n <= 0) return 0;
  int32_t out = 0;
  // The sum holds the run's y values before the current one, while count already includes the
  // current one; the mean therefore adds y[i] first.
  double sum = 0;
  int32_t count = 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (x[i] != x[i + 1]) {
      const float mean = count == 1 ? y[i] : static_cast<float>((sum + y[i]) / count);
      x[out] = x[i];
      y[out] = mean;
      ++out;
      sum = 0;
      count = 1;
    } else {
      sum += y[i];
      ++count;
    }
  }
  // The loop closes a run when the next x differs, which the last run never sees, so it is closed
  // here. For a run of one the sum is 0 and the mean is y itself.
  const float mean = static_cast<float>((sum + y[n - 1]) / count);
  x[out] = x[n - 1];
  y[out] = mean;
  return out + 1;
}

// Solves the tridiagonal system in two sweeps: forward, y2 and u collect the elimination factors;
// backward, y2 is turned into the result. Neighbouring x must differ, since their differences are
// divisors. For x 0, 1, 3 and y 0, 1, 5 with natural ends the result is 0, 1, 0.
void SplineSecondDerivs(const float* x, const float* y, int32_t n, float yp1, float ypn, float* y2) {
  if (n <= 0) return;
  if (n == 1) {
    y2[0] = 0.0f;
    return;
  }
  NumArray<float> u;
  // On this way out y2 is left as it was, so callers test the error word before they use it.
  if (!AllocateAll(size_t(n), kModule, 165, u)) return;
  if (yp1 < kNaturalEnd) {
    const double d = double(x[1]) - x[0];
    y2[0] = -0.5f;
    u[0] = static_cast<float>((3.0 / d) * ((double(y[1]) - y[0]) / d - yp1));
  } else {
    y2[0] = u[0] = 0.0f;
  }
  for (int32_t i = 1; i + 1 < n; ++i) {
    // The left interval's share of the two around point i. In the example above sig is 1/3 and p
    // is 2, so y2[1] becomes -1/3; the slopes differ by 2 - 1 = 1, so u[1] is (6 / 3) / 2 = 1.
    const double sig = (double(x[i]) - x[i - 1]) / (double(x[i + 1]) - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = static_cast<float>((sig - 1.0) / p);
    const double slopes = (double(y[i + 1]) - y[i]) / (double(x[i + 1]) - x[i]) -
                          (double(y[i]) - y[i - 1]) / (double(x[i]) - x[i - 1]);
    u[size_t(i)] = static_cast<float>((6.0 * slopes / (double(x[i + 1]) - x[i - 1]) - sig * u[size_t(i - 1)]) / p);
  }
  // Left at 0, these two make the last second derivative 0, the natural end.
  double qn = 0.0;
  double un = 0.0;
  if (ypn < kNaturalEnd) {
    const double d = double(x[n - 1]) - x[n - 2];
    qn = 0.5;
    un = (3.0 / d) * (ypn - (double(y[n - 1]) - y[n - 2]) / d);
  }
  y2[n - 1] = static_cast<float>((un - qn * u[size_t(n - 2)]) / (qn * y2[n - 2] + 1.0));
  // Must run downwards: y2[k + 1] has to be final already, while y2[k] still holds its factor from
  // the forward sweep.
  for (int32_t k = n - 2; k >= 0; --k) y2[k] = static_cast<float>(double(y2[k]) * y2[k + 1] + u[size_t(k)]);
}

void SplineEvaluate(const float* x, const float* y, const float* y2, int32_t n, float* xout, float* yout) {
  const NumericsWork* work = NumGetWork();
  const int32_t m = work ? work->splineOutCount : 0;
  if (m <= 0 || n <= 0) return;
  if (n == 1 || m == 1) {
    // One point fills every slot; one slot takes the last point.
    FillWithLast(x, y, n, xout, yout, 0, m);
    return;
  }
  // m slots span m - 1 steps; m = 1, which would divide by 0, has been dealt with above.
  const double h = (double(x[n - 1]) - x[0]) / (m - 1);
  double at = x[0];
  int32_t next = 0;
  // Each pass fills the slots of one interval. For x 0, 1, 3 and m = 4 the step is 1: the first
  // interval takes slots 0 and 1, the second slot 2, and slot 3 is left for the last point.
  for (int32_t k = 1; k < n; ++k) {
    // The slots up to this interval's upper end belong to it; the last slot
    // is kept for the last point. x out of order can put the end outside
    // the output, or make it no number at all; it is kept to the slots.
    const double reach = (double(x[k]) - x[0]) / h + 0.000001;
    // The range is tested before the cast, because converting a double that does not fit an
    // int32_t is undefined. A value that is no number fails the first comparison and gives -1, so
    // the interval gets no slots.
    const int32_t upto = reach >= 0 ? (reach < m - 2 ? static_cast<int32_t>(reach) : m - 2) : -1;
    const double d = double(x[k]) - x[k - 1];
    for (int32_t j = next; j <= upto; ++j) {
      // a and b are the weights of the lower and upper end and add up to 1. At either end both
      // cubic terms vanish, so the curve passes through the points. Halfway from (1, 1) to (3, 5)
      // with second derivatives 1 and 0, the line gives 3 and the cubic part -0.25, so 2.75.
      const double a = (x[k] - at) / d;
      const double b = (at - x[k - 1]) / d;
      xout[j] = static_cast<float>(at);
      yout[j] = static_cast<float>(a * y[k - 1] + b * y[k] +
                                   ((a * a * a - a) * y2[k - 1] + (b * b * b - b) * y2[k]) * d * d / 6.0);
      at += h;
    }
    // `next` never moves back, so an interval that ends earlier than one before it cannot
    // overwrite slots already filled.
    next = std::max(next, upto + 1);
  }
  FillWithLast(x, y, n, xout, yout, next, m);
}

void SplineSmooth(float* x, float* y, int32_t n, int32_t nout, float yp1, float ypn, float* xout, float* yout) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  work->splineOutCount = nout;
  // x and y are changed in place, and from here on n is the merged count; the caller's own n no
  // longer describes them.
  n = MergeDuplicateX(x, y, n);
  if (NumUserBreak(kModule, 75) || n <= 0) return;
  NumArray<float> y2;
  if (!AllocateAll(size_t(n), kModule, 84, y2)) return;
  SplineSecondDerivs(x, y, n, yp1, ypn, y2.get());
  if (NumUserBreak(kModule, 92)) return;
  if (!Failed(work)) SplineEvaluate(x, y, y2.get(), n, xout, yout);
}

void Spline2DRows(const float* x, const float* z, int32_t nx, int32_t ny, float* y2) {
  const NumericsWork* work = NumGetWork();
  for (int32_t i = 0; i < ny && work && !Failed(work); ++i)
    SplineSecondDerivs(x, z + size_t(i) * size_t(nx), nx, kNaturalEnd, kNaturalEnd, y2 + size_t(i) * size_t(nx));
}

void Spline2DEvaluate(const float* x, const float* y, const float* z, const float* y2, int32_t nx, int32_t ny,
                      float* xout, float* yout, float* zout) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  const int32_t nxo = work->splineOutCountX;
  const int32_t nyo = work->splineOutCountY;
  if (nxo <= 0 || nyo <= 0 || nx <= 0 || ny <= 0) return;
  NumArray<float> result, samples, column, column2;
  if (!AllocateAll(size_t(nyo), kModule, 297, result) ||
      !AllocateAll(size_t(ny) * size_t(nxo), kModule, 297, samples) ||
      !AllocateAll(size_t(ny), kModule, 297, column, column2))
    return;
  // As in EvaluateVectors, the slot count is set before each pass, first along x and then along y.
  work->splineOutCount = nxo;
  for (int32_t i = 0; i < ny && !Failed(work); ++i)
    SplineEvaluate(x, z + size_t(i) * size_t(nx), y2 + size_t(i) * size_t(nx), nx, xout,
                   samples.get() + size_t(i) * size_t(nxo));
  work->splineOutCount = nyo;
  for (int32_t j = 0; j < nxo && !Failed(work); ++j) {
    for (int32_t i = 0; i < ny; ++i) column[size_t(i)] = samples[size_t(i) * size_t(nxo) + size_t(j)];
    SplineSecondDerivs(y, column.get(), ny, kNaturalEnd, kNaturalEnd, column2.get());
    if (Failed(work)) break;
    SplineEvaluate(y, column.get(), column2.get(), ny, yout, result.get());
    for (int32_t k = 0; k < nyo; ++k) zout[size_t(k) * size_t(nxo) + size_t(j)] = result[size_t(k)];
  }
}

void Spline2D(const float* x, const float* y, const float* z, int32_t nx, int32_t ny, int32_t nxo, int32_t nyo,
              float* xout, float* yout, float* zout) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  // The grid's two sizes have fields of their own because splineOutCount is overwritten for each
  // pass.
  work->splineOutCountX = nxo;
  work->splineOutCountY = nyo;
  if (nx <= 0 || ny <= 0) return;
  NumArray<float> y2;
  if (!AllocateAll(size_t(nx) * size_t(ny), kModule, 122, y2)) return;
  Spline2DRows(x, z, nx, ny, y2.get());
  if (NumUserBreak(kModule, 131)) return;
  if (!Failed(work)) Spline2DEvaluate(x, y, z, y2.get(), nx, ny, xout, yout, zout);
}

void Spline2DVectors(const float* x, const float* y, COL* z, int32_t nx, int32_t ny, int32_t nxo, int32_t nyo,
                     float* xout, float* yout, COL* zout) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  work->splineOutCountX = nxo;
  work->splineOutCountY = nyo;
  if (nx <= 0 || ny <= 0) return;
  const int64_t cells = int64_t{nx} * ny;
  // A product too large for a vector's length takes the same way out as a failed allocation.
  COL* y2 = cells <= INT32_MAX ? DsNewVector(static_cast<int32_t>(cells), 'F') : nullptr;
  if (!y2) {
    NumReportError('F', kNumNoMemory, kModule, 402);
    return;
  }
  RowsOfVectors(x, z, nx, ny, y2);
  // A user break or a failed first pass skips the evaluation but still reaches the line that frees
  // y2.
  if (!NumUserBreak(kModule, 411) && !Failed(work)) EvaluateVectors(x, y, z, y2, nx, ny, xout, yout, zout);
  DsFreeColumn(&y2);
}

bool SplineSmoothChecked(float* x, float* y, int32_t n, int32_t nout, float yp1, float ypn, float* xout,
                         float* yout) {
  SplineSmooth(x, y, n, nout, yp1, ypn, xout, yout);
  return Checked("There was an error in computing the 2D spline.");
}

bool Spline2DChecked(const float* x, const float* y, const float* z, int32_t nx, int32_t ny, int32_t nxo,
                     int32_t nyo, float* xout, float* yout, float* zout) {
  Spline2D(x, y, z, nx, ny, nxo, nyo, xout, yout, zout);
  return Checked("There was an error in computing the 3D spline.");
}

bool Spline2DVectorsChecked(const float* x, const float* y, COL* z, int32_t nx, int32_t ny, int32_t nxo,
                            int32_t nyo, float* xout, float* yout, COL* zout) {
  Spline2DVectors(x, y, z, nx, ny, nxo, nyo, xout, yout, zout);
  return Checked("There was an error in computing the 3D spline.");
}
