// ADDSEQ(n[, start, step[, k]]): n values start, start + step, ... (1, 2,
// 3, ... without start and step). With k > 0 the n values come k times
// over; with k < 0 each value comes |k| times in turn. n and k are taken
// toward zero; n below 1, or more than 2^31 - 1 values in all, is message
// 227 "addseq" and no result. The handlers remove their arguments.
#include "builtins/sequences.h"

#include <cstdint>
#include <cstdlib>

#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kIllegalArgument = 227;

void SequenceRows() {
  float* out = S.resultBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    out[k] = StoredFloat(S.sum);
    S.sum += S.step;
  }
  S.resultBlock += S.valuesInBlock;
}

// The n values again and again: back to the start after each period.
void RepeatedSequenceRows() {
  float* out = S.resultBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    out[k] = StoredFloat(S.sum);
    S.sum += S.step;
    if (++S.periodPosition == S.repeatLength) {
      S.periodPosition = 0;
      S.sum = S.sequenceStart;
    }
  }
  S.resultBlock += S.valuesInBlock;
}

// Each value repeatLength times before the step.
void RepeatedValueRows() {
  float* out = S.resultBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    out[k] = StoredFloat(S.sum);
    if (++S.periodPosition == S.repeatLength) {
      S.periodPosition = 0;
      S.sum += S.step;
    }
  }
  S.resultBlock += S.valuesInBlock;
}

int16_t Refuse() {
  UtlReportMessage(kIllegalArgument, "addseq");
  return -1;
}

// The arguments are already removed.
int16_t Sequence(int32_t n, float start, float step, int32_t repeat) {
  if (n < 1) return Refuse();
  int64_t times = std::llabs(int64_t{repeat});
  int64_t length = repeat == 0 ? n : int64_t{n} * times;
  if (length > INT32_MAX) return Refuse();
  S.sum = start;
  S.step = step;
  S.sequenceStart = start;
  S.periodPosition = 0;
  ElementRoutine routine = SequenceRows;
  if (repeat > 0) {
    S.repeatLength = n;
    routine = RepeatedSequenceRows;
  } else if (repeat < 0) {
    S.repeatLength = static_cast<int32_t>(times);  // below 2^31: n is at least 1
    routine = RepeatedValueRows;
  }
  return FillNewCOLByKernel(static_cast<int32_t>(length), 'F', routine);
}

}  // namespace

int16_t fn_ADDSEQf() {
  int32_t n = FloatToLong(GetFLOATArg(1));
  PopArgs(1);
  return Sequence(n, 1.0f, 1.0f, 0);
}

int16_t fn_ADDSEQfff() {
  int32_t n = FloatToLong(GetFLOATArg(3));
  float start = GetFLOATArg(2);
  float step = GetFLOATArg(1);
  PopArgs(3);
  return Sequence(n, start, step, 0);
}

int16_t fn_ADDSEQffff() {
  int32_t n = FloatToLong(GetFLOATArg(4));
  float start = GetFLOATArg(3);
  float step = GetFLOATArg(2);
  int32_t repeat = FloatToLong(GetFLOATArg(1));
  PopArgs(4);
  return Sequence(n, start, step, repeat);
}
