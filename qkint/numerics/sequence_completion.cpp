/*
 * Solves to = from + step * (count - 1) in place for the one marked member, once the shape and any
 * given count have passed their checks.
 */
#include "numerics/sequence_completion.h"

#include <cmath>

#include "qkutl.h"

namespace {

bool IsAuto(float value) { return UtlFloatBits(value) == kUtlAutoBits; }

}  // namespace

int CompleteSequenceSpec(FLOATMAT* sequence, int16_t* code) {
  auto fail = [code](int16_t number) {
    *code = number;
    return 0;
  };
  if (!((sequence->rows == 4 && sequence->cols == 1) || (sequence->rows == 1 && sequence->cols == 4))) return fail(75);
  float* v = sequence->Values();
  float& count = v[0];
  float& from = v[1];
  float& to = v[2];
  float& step = v[3];
  double k = 0.0;
  if (!IsAuto(count)) {
    // Written as a negation so that a NaN count is refused too.
    if (!(count >= 2.0f)) return fail(341);
    k = double(count) - 1.0;
  }
  int autos = 0;
  for (int i = 0; i < 4; ++i) autos += IsAuto(v[i]);
  if (autos != 1) return fail(345);
  if (IsAuto(count)) {
    if (from == to) return fail(343);
    if (step == 0.0f) return fail(342);
    if ((to - from > 0) != (step > 0)) return fail(344);
    // The count is not rounded: from 0 to 10 by 4 gives 1 + 2.5 = 3.5, while by 5 it gives 3.
    count = static_cast<float>(1.0 + std::fabs((double(to) - from) / step));
  } else if (IsAuto(from)) {
    from = static_cast<float>(double(to) - double(step) * k);
  } else if (IsAuto(to)) {
    to = static_cast<float>(double(from) + double(step) * k);
  } else {
    if (from == to) return fail(343);
    step = static_cast<float>((double(to) - from) / k);
  }
  return 1;
}
