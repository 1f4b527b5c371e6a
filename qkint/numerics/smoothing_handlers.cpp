// The built-ins SMOOTHLOWESS and SMOOTHWLS_IP: the complete rows of X and
// Y smoothed (LOWESS, or the robust local line), resampled by a spline at
// NOUT evenly spaced points when there are more of them than rows.
#include <cstdint>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "numerics/builtin_support.h"
#include "numerics/num_frame.h"
#include "numerics/robust_fit.h"
#include "numerics/splines.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr uint32_t kNoArg = 0;
constexpr float kAutomaticDelta = -1.0f;
constexpr int kNoRange = 320;

// What a form of SMOOTHLOWESS gives: its argument count, the positions of
// GX (kNoArg: none) and the parameters with their defaults filled in.
struct LowessCall {
  uint32_t argCount;
  int32_t steps = 2;
  float f = 0.5f;
  int32_t nout = 0;
  uint32_t gx = kNoArg;
  float delta = kAutomaticDelta;
  bool sort = false;
};

// f above 1 becomes 0.99, and at least three of the n points are used.
float NeighbourhoodFraction(float f, int32_t n) {
  if (f > 1.0f) f = 0.99f;
  if (double(f) * n < 3.0) f = static_cast<float>(3.0 / n);
  return f;
}

int16_t SmoothLowessBuiltin(const LowessCall& call) {
  COL* x = GetCOLArg(call.argCount, nullptr, false, true);
  COL* y = x ? GetCOLArg(call.argCount - 1, nullptr, false, true) : nullptr;
  if (!y) return -1;
  FloatBuffer xs, ys, fitted, rw, res;
  int32_t n = 0;
  if (!ValidRowsOfCOLs({x, y}, {&xs, &ys}, &n) || !MakeBuffers(n, {&fitted, &rw, &res})) return -1;
  const float f = NeighbourhoodFraction(call.f, n);
  if (call.sort) HeapSortFloatsWith(xs.get(), ys.get(), size_t(n));
  const double range = n > 0 ? double(xs.get()[n - 1]) - xs.get()[0] : 0.0;
  if (!(range > 0.0)) return FailWith(kNoRange);
  float delta = call.delta;
  if (delta == kAutomaticDelta) delta = n > 100 ? static_cast<float>(0.02 * range) : 0.0f;
  ClearNumericsErrors();
  Lowess(xs.get(), ys.get(), n, f, call.steps, delta, fitted.get(), rw.get(), res.get(), 0);
  // The smoother fails only when the user breaks in: the break it took is
  // the run's.
  if (NumGetWork() && NumGetWork()->errorWord > 0) return FailWith(kCodeUserBreak);
  rw.Adopt(nullptr);
  res.Adopt(nullptr);
  const float* resultX = xs.get();
  const float* result = fitted.get();
  int32_t count = n;
  FloatBuffer xout, yout;
  if (n < call.nout) {
    if (!MakeBuffers(call.nout, {&xout, &yout})) return -1;
    if (!SplineSmoothChecked(xs.get(), fitted.get(), n, call.nout, kNaturalEnd, kNaturalEnd, xout.get(),
                             yout.get()))
      return -1;
    resultX = xout.get();
    result = yout.get();
    count = call.nout;
  }
  if (call.gx != kNoArg)
    if (int code = StoreValuesInArg(call.gx, resultX, count)) return FailWith(code);
  return PopArgsPushValues(call.argCount, result, count);
}

int16_t SmoothWlsBuiltin(uint32_t argCount, int32_t steps, int32_t percent, int32_t nout, uint32_t gx) {
  COL* x = GetCOLArg(argCount, nullptr, false, true);
  COL* y = x ? GetCOLArg(argCount - 1, nullptr, false, true) : nullptr;
  if (!y) return -1;
  FloatBuffer xs, ys, xout, yout;
  int32_t n = 0;
  if (!ValidRowsOfCOLs({x, y}, {&xs, &ys}, &n)) return -1;
  if (nout <= 0) nout = n;
  if (!MakeBuffers(nout, {&xout, &yout})) return -1;
  const float f = NeighbourhoodFraction(static_cast<float>(percent * 0.01), n);
  ClearNumericsErrors();
  if (int code = WlsSmooth(xs.get(), ys.get(), n, steps, f, nout, xout.get(), yout.get())) return FailWith(code);
  // A resampling that failed was reported; its outputs were not written.
  if (NumGetWork() && NumGetWork()->errorWord > 0) return -1;
  if (gx != kNoArg)
    if (int code = StoreValuesInArg(gx, xout.get(), nout)) return FailWith(code);
  return PopArgsPushValues(argCount, yout.get(), nout);
}

}  // namespace

int16_t fn_SMOOTHLOWESSFF() { return SmoothLowessBuiltin({2}); }
int16_t fn_SMOOTHLOWESSFFf() {
  LowessCall call{3};
  call.delta = GetFLOATArg(1);
  return SmoothLowessBuiltin(call);
}
int16_t fn_SMOOTHLOWESSFFff() {
  LowessCall call{4};
  call.steps = GetLONGArg(2);
  call.f = GetFLOATArg(1) * 0.01f;
  return SmoothLowessBuiltin(call);
}
int16_t fn_SMOOTHLOWESSFFfF() {
  LowessCall call{4};
  call.nout = GetLONGArg(2);
  call.gx = 1;
  call.sort = true;
  return SmoothLowessBuiltin(call);
}
int16_t fn_SMOOTHLOWESSFFfFff() {
  LowessCall call{6};
  call.nout = GetLONGArg(4);
  call.gx = 3;
  call.steps = GetLONGArg(2);
  call.f = GetFLOATArg(1) * 0.01f;
  call.sort = true;
  return SmoothLowessBuiltin(call);
}
int16_t fn_SMOOTHLOWESSFFfFffff() {
  LowessCall call{8};
  call.nout = GetLONGArg(6);
  call.gx = 5;
  call.steps = GetLONGArg(4);
  call.f = GetFLOATArg(3) * 0.01f;
  call.delta = GetFLOATArg(2);
  call.sort = GetLONGArg(1) != 0;
  return SmoothLowessBuiltin(call);
}

int16_t fn_SMOOTHWLS_IPFF() { return SmoothWlsBuiltin(2, 0, 30, 0, kNoArg); }
int16_t fn_SMOOTHWLS_IPFFll() { return SmoothWlsBuiltin(4, GetLONGArg(2), GetLONGArg(1), 0, kNoArg); }
int16_t fn_SMOOTHWLS_IPFFlF() { return SmoothWlsBuiltin(4, 0, 30, GetLONGArg(2), 1); }
int16_t fn_SMOOTHWLS_IPFFlFll() { return SmoothWlsBuiltin(6, GetLONGArg(2), GetLONGArg(1), GetLONGArg(4), 3); }
