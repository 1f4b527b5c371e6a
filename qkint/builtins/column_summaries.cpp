#include "builtins/column_summaries.h"

#include <limits>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "numerics/column_stats.h"
#include "numerics/element_loop.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

// The walk starts from an infinity, so that every value, 3.4e38 too, can
// be the extreme; a column with no valid value keeps the start value.
int16_t Extreme(BlockRoutine routine, float start, uint32_t noneBits) {
  COL* column = GetCOLArg(1, &S.arg1Length, false, true);
  if (!column) return -1;
  PopArgs(1);
  S.source = column;
  S.count = 0;
  S.floatValue = start;
  ForEachBlockOfSourceCOL(routine);
  // A walk cut short by a break or a bad block pushes what it reached.
  const float extreme = S.count > 0 ? S.floatValue : UtlFloatFromBits(noneBits);
  return PushFLOATResult(extreme) ? 1 : -1;
}

// Sums of argument 1's valid values; false after 158 or 75, with the
// argument left.
bool Sums(BlockRoutine routine) {
  S.sum = 0.0;
  S.sumSquares = 0.0;
  S.count = 0;
  return ForEachBlockOfCOLArg('F', kWalkRead, routine) == 1;
}

int16_t Push(double value) { return PushFLOATResult(StoredFloat(value)) ? 1 : -1; }

}  // namespace

int16_t fn_MINF() { return Extreme(MinOfBlock, std::numeric_limits<float>::infinity(), kNoMinimumBits); }
int16_t fn_MAXF() { return Extreme(MaxOfBlock, -std::numeric_limits<float>::infinity(), kNoMaximumBits); }

int16_t fn_SUMF() { return Sums(SumOfBlock) ? Push(S.sum) : -1; }

int16_t fn_MEANF() {
  if (!Sums(SumOfBlock)) return -1;
  return Push(S.count > 0 ? S.sum / S.count : MissingFloat());
}

int16_t fn_VARF() {
  if (!Sums(SumAndSquaresOfBlock)) return -1;
  const int32_t n = S.count;
  return Push(n > 1 ? (S.sumSquares - (S.sum / n) * S.sum) / (n - 1) : MissingFloat());
}
