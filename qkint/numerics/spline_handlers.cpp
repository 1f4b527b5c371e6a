// The built-ins SPLINE2D (a spline through X, Y sampled at NOUT points)
// and SPLINE3D (a grid spline of Z over X by Y on NXOUT by NYOUT points).
#include <cstdint>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/column_utilities.h"
#include "engine/opcode_handlers.h"
#include "numerics/builtin_support.h"
#include "numerics/num_frame.h"
#include "numerics/splines.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

// Argument positions of a call with count arguments, the first (X) at
// position count.
struct Args {
  uint32_t count;
  // Positions run backwards: in a call of seven, At(0) is 7 and At(6) is 1, the last argument.
  uint32_t At(uint32_t k) const { return count - k; }  // k = 0 for the first
};

int16_t Spline2DBuiltin(uint32_t argCount, float yp1, float ypn) {
  const Args a{argCount};
  COL* x = GetCOLArg(a.At(0), nullptr, false, true);
  COL* y = x ? GetCOLArg(a.At(1), nullptr, false, true) : nullptr;
  if (!y) return -1;
  FloatBuffer xs, ys, xout, yout;
  int32_t n = 0;
  if (!ValidRowsOfCOLs({x, y}, {&xs, &ys}, &n)) return -1;
  // MergeDuplicateX compares neighbours only, and the spline divides by the steps between them, so
  // x must be in order, with each y moved along with its x.
  HeapSortFloatsWith(xs.get(), ys.get(), size_t(n));
  int32_t nout = GetLONGArg(a.At(2));
  // The default is the row count before equal x are merged: ten rows in which two share an x give
  // ten samples of a spline through nine points.
  if (nout <= 0) nout = n;
  if (!MakeBuffers(nout, {&xout, &yout})) return -1;
  ClearNumericsErrors();
  if (!SplineSmoothChecked(xs.get(), ys.get(), n, nout, yp1, ypn, xout.get(), yout.get())) return -1;
  // XOUT is stored while the arguments are still there to be addressed by position; the line below
  // pops them and makes the y samples the result.
  if (int code = StoreValuesInArg(a.At(3), xout.get(), nout)) return FailWith(code);
  return PopArgsPushValues(argCount, yout.get(), nout);
}

// False after 256 when the column holds a missing value or cannot be read.
bool Complete(const COL* column) {
  if (COLHasMissing(column) == 0) return true;
  return ReportCode(256);
}

bool Copied(const COL* column, FloatBuffer* values) {
  int16_t code = 0;
  values->Adopt(COLToFLOATMATNoMissing(column, &code));
  // A failure that left no code is reported as short memory, so 0 never goes out as an error.
  return values->get() ? true : ReportCode(code ? code : kCodeNoMemory);
}

int16_t Spline3DBuiltin(uint32_t argCount, bool big) {
  const Args a{argCount};
  COL* x = GetCOLArg(a.At(0), nullptr, false, true);
  COL* y = x ? GetCOLArg(a.At(1), nullptr, false, true) : nullptr;
  COL* z = y ? GetCOLArg(a.At(2), nullptr, false, true) : nullptr;
  if (!z || !Complete(x) || !Complete(y) || !Complete(z)) return -1;
  int32_t nxo = GetLONGArg(a.At(3));
  // The product is taken in 64 bits: 200 by 200 gives 40000, above 32766, and selects vectors. If
  // either size is 0 the product is 0, so only big can select them.
  int32_t nyo = GetLONGArg(a.At(5));
  // The sizes asked for, before their defaults, choose the variant.
  const bool inVectors = big || int64_t{nxo} * nyo > 32766;
  FloatBuffer xs, ys, zs, xout, yout, zout;
  // The vector variant reads z through a cursor, so z is copied for the array variant only.
  if (!Copied(x, &xs) || !Copied(y, &ys) || (!inVectors && !Copied(z, &zs))) return -1;
  const int32_t nx = xs.size();
  const int32_t ny = ys.size();
  // A value's place in z is what ties it to its x and y, so the count must match exactly: 4 x and
  // 3 y need 12 values.
  if (int64_t{nx} * ny != z->length) return FailWith(255);
  if (nxo <= 0) nxo = nx;
  if (nyo <= 0) nyo = ny;
  if (!MakeBuffers(nxo, {&xout}) || !MakeBuffers(nyo, {&yout})) return -1;
  const int64_t cells = int64_t{nxo} * nyo;
  // The casts to int32_t below rely on this limit.
  if (cells > INT32_MAX) return FailWith(kCodeNoMemory);
  ClearNumericsErrors();
  COL* grid = nullptr;
  if (inVectors) {
    grid = DsNewVector(static_cast<int32_t>(cells), 'F');
    if (!grid) return FailWith(kCodeNoMemory);
    if (!Spline2DVectorsChecked(xs.get(), ys.get(), z, nx, ny, nxo, nyo, xout.get(), yout.get(), grid)) {
      // The grid belongs to this function until it is pushed, so each failure from here on has to
      // free it.
      DsFreeColumn(&grid);
      return -1;
    }
  } else {
    if (!MakeBuffers(static_cast<int32_t>(cells), {&zout})) return -1;
    if (!Spline2DChecked(xs.get(), ys.get(), zs.get(), nx, ny, nxo, nyo, xout.get(), yout.get(), zout.get()))
      return -1;
    int16_t code = 0;
    grid = ValuesToCOL(zout.get(), static_cast<int32_t>(cells), &code);
    if (!grid) return FailWith(code);
  }
  int code = StoreValuesInArg(a.At(4), xout.get(), nxo);
  if (code == 0) code = StoreValuesInArg(a.At(6), yout.get(), nyo);
  if (code != 0) {
    DsFreeColumn(&grid);
    return FailWith(code);
  }
  PopArgs(argCount);
  // The outcome is kept so that this function's own use of the grid is released whether or not the
  // push worked.
  const int pushed = PushCOLResult('F', grid);
  DsReleaseObject(&grid);
  return pushed ? 1 : -1;
}

}  // namespace

int16_t fn_SPLINE2DFFfF() { return Spline2DBuiltin(4, kNaturalEnd, kNaturalEnd); }
// The end slopes are the last two arguments, the one for the first point at position 2 and the one
// for the last point at 1.
int16_t fn_SPLINE2DFFfFff() { return Spline2DBuiltin(6, GetFLOATArg(2), GetFLOATArg(1)); }
int16_t fn_SPLINE3DFFFlFlF() { return Spline3DBuiltin(7, false); }
int16_t fn_SPLINE3DFFFlFlFl() { return Spline3DBuiltin(8, GetLONGArg(1) != 0); }
