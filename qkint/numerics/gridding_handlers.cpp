// The built-in GRIDCS: scattered (X, Y, Z) onto NX by NY nodes, every
// XSTEP-th and YSTEP-th node computed and the rest filled by the grid
// spline; in memory, or in data-system vectors for large grids.
#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "numerics/builtin_support.h"
#include "numerics/column_drivers.h"
#include "numerics/column_walks.h"
#include "numerics/gridding.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "numerics/splines.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

// Both the computed and the fine node count are held against this; exactly 16384 nodes, such as
// 128 by 128, still stay in memory.
constexpr int32_t kInMemoryNodes = 16384;

// The parameters of a call, by their place among the sixteen of the
// longest form; omitted ones keep these defaults.
struct GridCall {
  uint32_t argCount;
  // Equal bounds mean that the range comes from the data, so these defaults leave both axes to the
  // points.
  float xmin = -1.0f, xmax = -1.0f, ymin = -1.0f, ymax = -1.0f;
  int32_t xstep = 1, ystep = 1;
  int32_t method = 0;
  bool large = false;
  // Arguments are numbered back from the last: with 8 of them X is 8 and the eighth is 1, so
  // argCount must be set before any argument is read.
  uint32_t At(uint32_t k) const { return argCount - k; }  // k = 0 for X
};

// A float vector of the values, or null after 20046.
COL* NewVectorOf(const float* values, int32_t n) {
  int16_t code = 0;
  COL* column = ValuesToCOL(values, n, &code);
  if (!column) ReportCode(code);
  return column;
}

// Frees its column when the scope ends, so the early returns need no cleanup. get() hands out a
// reference so that the pointer can be assigned, swapped or released in place; assigning over a
// held column would lose it.
class Owned {
 public:
  ~Owned() { DsFreeColumn(&column_); }
  COL*& get() { return column_; }

 private:
  COL* column_ = nullptr;
};

// Returns 1 with the grid pushed as the result, or -1. Both storage paths end with gx, gy and grid
// filled, so storing the outputs and pushing the result are shared.
int16_t GridcsBuiltin(const GridCall& call) {
  COL* x = GetCOLArg(call.At(0), nullptr, false, true);
  COL* y = x ? GetCOLArg(call.At(1), nullptr, false, true) : nullptr;
  COL* z = y ? GetCOLArg(call.At(2), nullptr, false, true) : nullptr;
  if (!z) return -1;
  const int32_t nx = GetLONGArg(call.At(3));
  const int32_t ny = GetLONGArg(call.At(4));
  const int32_t xstep = call.xstep > 0 ? call.xstep : 1;
  const int32_t ystep = call.ystep > 0 ? call.ystep : 1;
  // Rounds up, so nx = 10 with xstep = 3 computes 4 nodes. They are spread evenly from bound to
  // bound and need not coincide with every third fine node.
  const int32_t nxc = nx / xstep + (nx % xstep != 0 ? 1 : 0);
  const int32_t nyc = ny / ystep + (ny % ystep != 0 ? 1 : 0);
  // The node formulas divide by nxc - 1 and nyc - 1, so a step that leaves one node is refused
  // too: nx = 5 with xstep = 5 gives nxc = 1.
  if (nx < 2 || ny < 2 || nxc < 2 || nyc < 2) {
    UtlReportMessage(346, "ERROR: GRIDCS needs at least 2 nodes along each axis.");
    return -1;
  }
  if (x->length != y->length || x->length != z->length) return FailWith(kCodeLengthsDiffer);
  ColumnList* list = DsNewColumnList(3);
  if (!list || DsAppendToColumnList(list, x) || DsAppendToColumnList(list, y) || DsAppendToColumnList(list, z)) {
    DsFreeColumnList(&list);
    return FailWith(kCodeNoMemory);
  }
  int16_t code = 0;
  int32_t n = 0;
  Owned mask;
  mask.get() = ValidRowMaskOfCOLs(list, &n, &code);
  DsFreeColumnList(&list);
  if (!mask.get()) return code ? FailWith(code) : -1;
  float xmin = call.xmin, xmax = call.xmax, ymin = call.ymin, ymax = call.ymax;
  // A pair given as equal, say 5 and 5, is treated like an omitted one and replaced by the
  // extremes of the rows valid in all three columns.
  if (xmin == xmax) {
    xmin = FLT_MAX;
    xmax = -FLT_MAX;
    MinMaxUnderMask(x, mask.get(), &xmin, &xmax);
  }
  if (ymin == ymax) {
    ymin = FLT_MAX;
    ymax = -FLT_MAX;
    MinMaxUnderMask(y, mask.get(), &ymin, &ymax);
  }
  // The products are taken in 64 bits, since 65536 by 65536 nodes would overflow 32. Once nx * ny
  // is known to fit, the 32-bit product nxc * nyc below fits as well, being no larger.
  const bool inVectors = call.large || int64_t{nxc} * nyc > kInMemoryNodes || int64_t{nx} * ny > kInMemoryNodes;
  if (int64_t{nx} * ny > INT32_MAX) return FailWith(kCodeNoMemory);
  FloatBuffer xs, ys, zs, gx, gy, gz;
  Owned grid;
  if (!MakeBuffers(nxc, {&gx}) || !MakeBuffers(nyc, {&gy})) return -1;
  const int32_t cells = nxc * nyc;
  // The checked calls judge by the error word, so one left from earlier work would make a good run
  // fail.
  ClearNumericsErrors();
  if (inVectors) {
    grid.get() = DsNewVector(cells, 'F');
    if (!grid.get()) return FailWith(kCodeNoMemory);
    // The nodes of the bounds as the gridding widens them.
    const float right = xmax == xmin ? xmin + 1.0f : xmax;
    const float top = ymax == ymin ? ymin + 1.0f : ymax;
    // GridVectorsChecked returns no node positions, so they are worked out here: bounds 0 and 10
    // with nxc = 5 give 0, 2.5, 5, 7.5 and 10.
    for (int32_t k = 0; k < nxc; ++k) gx.get()[k] = static_cast<float>(xmin + (double(right) - xmin) * k / (nxc - 1));
    for (int32_t k = 0; k < nyc; ++k) gy.get()[k] = static_cast<float>(ymin + (double(top) - ymin) * k / (nyc - 1));
    // Takes the full columns with all their rows, because the vector form leaves out rows with
    // missing values itself; the arrays of the other branch are first packed down to the n valid
    // rows.
    if (!GridVectorsChecked(x, y, z, x->length, xstep, ystep, xmin, xmax, nxc, ymin, ymax, nyc, grid.get(),
                            call.method))
      return -1;
  } else {
    if (!RowsUnderMask(mask.get(), n, {x, y, z}, {&xs, &ys, &zs}) || !MakeBuffers(cells, {&gz})) return -1;
    if (!GridArraysChecked(xs.get(), ys.get(), zs.get(), n, xstep, ystep, xmin, xmax, nxc, ymin, ymax, nyc,
                           gx.get(), gy.get(), gz.get(), call.method))
      return -1;
  }
  if (xstep > 1 || ystep > 1) {
    FloatBuffer fineX, fineY, fineZ;
    if (!MakeBuffers(nx, {&fineX}) || !MakeBuffers(ny, {&fineY})) return -1;
    ClearNumericsErrors();
    if (inVectors) {
      Owned fine;
      fine.get() = DsNewVector(nx * ny, 'F');
      if (!fine.get()) return FailWith(kCodeNoMemory);
      if (!Spline2DVectorsChecked(gx.get(), gy.get(), grid.get(), nxc, nyc, nx, ny, fineX.get(), fineY.get(),
                                  fine.get()))
        return -1;
      // After the swap the fine grid outlives this block, and the coarse one is freed with `fine`.
      std::swap(grid.get(), fine.get());
    } else {
      if (!MakeBuffers(nx * ny, {&fineZ})) return -1;
      if (!Spline2DChecked(gx.get(), gy.get(), gz.get(), nxc, nyc, nx, ny, fineX.get(), fineY.get(), fineZ.get()))
        return -1;
      gz.Adopt(fineZ.Release());
    }
    gx.Adopt(fineX.Release());
    gy.Adopt(fineY.Release());
  }
  if (!inVectors && !(grid.get() = NewVectorOf(gz.get(), gz.size()))) return -1;
  // The outputs are stored while the arguments are still in place, because At counts positions
  // among them; only then are they popped and the result pushed.
  if (int store = StoreValuesInArg(call.At(5), gx.get(), gx.size())) return FailWith(store);
  if (int store = StoreValuesInArg(call.At(6), gy.get(), gy.size())) return FailWith(store);
  uint16_t index = 0;
  if (GetArgRecord(call.At(7), &index) && StoreCOLInArg(grid.get(), index, &code) != 0) return FailWith(code);
  PopArgs(call.argCount);
  const int pushed = PushCOLResult('F', grid.get());
  DsReleaseObject(&grid.get());
  return pushed ? 1 : -1;
}

// `first` is the place of XMIN, with the other three bounds following. Working on a copy and
// returning it lets this nest with WithSteps.
GridCall WithBounds(GridCall call, uint32_t first) {
  call.xmin = GetFLOATArg(call.At(first));
  call.xmax = GetFLOATArg(call.At(first + 1));
  call.ymin = GetFLOATArg(call.At(first + 2));
  call.ymax = GetFLOATArg(call.At(first + 3));
  return call;
}

GridCall WithSteps(GridCall call, uint32_t first) {
  call.xstep = GetLONGArg(call.At(first));
  call.ystep = GetLONGArg(call.At(first + 1));
  return call;
}

}  // namespace

int16_t fn_GRIDCSFFFffFFF() { return GridcsBuiltin({8}); }
int16_t fn_GRIDCSFFFffFFFff() { return GridcsBuiltin(WithSteps({10}, 8)); }
int16_t fn_GRIDCSFFFffFFFffff() { return GridcsBuiltin(WithBounds({12}, 8)); }
int16_t fn_GRIDCSFFFffFFFffffff() { return GridcsBuiltin(WithSteps(WithBounds({14}, 8), 12)); }
int16_t fn_GRIDCSFFFffFFFffffffff() {
  GridCall call = WithSteps(WithBounds({16}, 8), 12);
  // Positions 2 and 1 are the last two of the sixteen arguments, the same as At(14) and At(15).
  call.method = GetLONGArg(2);
  call.large = GetLONGArg(1) != 0;
  return GridcsBuiltin(call);
}
