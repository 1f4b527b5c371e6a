/*
 * Walks float columns block by block and runs a routine on each block. Data passes through the one
 * shared state S: the caller sets the columns and starting totals, a walker locks a block and puts
 * its pointer and length there, and the routine reads these and updates the totals. A block is
 * unlocked before the next is locked, and the user break is polled in between, when the walk holds
 * no lock.
 */
#include "numerics/element_loop.h"

#include <bit>

#include "numerics/num_frame.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

// The cast only gives both kinds of lock one pointer type; cells reached through it must not be
// written.
float* LockForReading(const COL* column, int32_t block) {
  return const_cast<float*>(static_cast<const float*>(DsLockBlockForReading(column, block)));
}

float* Lock(COL* column, int32_t block, bool forWriting) {
  return forWriting ? static_cast<float*>(DsLockBlock(column, block)) : LockForReading(column, block);
}

bool BreakRequested() {
  if (!UtlPollUserBreak()) return false;
  UtlReportMessage(kCodeUserBreak, "", kUtlNoPosition, kUtlNoPosition);
  return true;
}

void ReportBadBlock() { UtlReportMessage(kCodeInternal, ""); }

// Walks block i of the source and the mask, and of the second column when
// withSecond; the mask is locked for writing when the routine marks rows.
template <class Call>
void WalkLocked(bool withSecond, bool maskForWriting, Call call) {
  ElementWalk walk;
  S.blockCount = DsGetBlockCount(S.source);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    if (BreakRequested()) return;
    S.valuesInBlock = DsGetBlockLength(S.source, i);
    S.sourceBlock = LockForReading(S.source, i);
    S.secondBlock = withSecond ? LockForReading(S.second, i) : nullptr;
    S.maskBlock = Lock(S.mask, i, maskForWriting);
    bool locked = S.sourceBlock && S.maskBlock && (!withSecond || S.secondBlock);
    if (locked) call();
    // Every lock is released even when one failed, since the others may have been obtained.
    DsUnlockBlock(S.source, i);
    if (withSecond) DsUnlockBlock(S.second, i);
    DsUnlockBlock(S.mask, i);
    if (!locked) {
      ReportBadBlock();
      return;
    }
  }
}

template <class Call>
void WalkSourceAndMask(Call call) {
  // The walk takes block count and lengths from the source alone, so the column lengths must agree
  // before it starts.
  if (S.source->length != S.mask->length) {
    ReportBadBlock();
    return;
  }
  WalkLocked(false, true, call);
}

// The exact test, without a call per value.
bool Valid(float value) { return std::bit_cast<uint32_t>(value) != kUtlMissingBits; }

}  // namespace

bool ForEachBlockOfSourceCOL(BlockRoutine routine, bool forWriting) {
  ElementWalk walk;
  S.blockCount = DsGetBlockCount(S.source);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    // Blocks handled before a break keep their effect, so after false the totals may cover only
    // part of the column.
    if (BreakRequested()) return false;
    S.valuesInBlock = DsGetBlockLength(S.source, i);
    S.sourceBlock = Lock(S.source, i, forWriting);
    if (!S.sourceBlock) {
      DsUnlockBlock(S.source, i);
      ReportBadBlock();
      return false;
    }
    routine();
    DsUnlockBlock(S.source, i);
  }
  return true;
}

void ForEachBlockOfTwoCOLs(BlockRoutine routine) {
  WalkSourceAndMask([routine] { routine(); });
}

void ForEachBlockOfTwoCOLsWithData(BlockRoutineWithData routine, void* data) {
  WalkSourceAndMask([routine, data] { routine(data); });
}

void ForEachBlockOfThreeCOLs(BlockRoutine routine) {
  if (S.source->length != S.second->length || S.source->length != S.mask->length) {
    UtlReportMessage(kCodeLengthsDiffer, "");
    return;
  }
  WalkLocked(true, false, routine);
}

// The block routines keep their sums in locals, so that the loops hold
// them in registers.
void MinOfBlock() {
  const float* cells = S.sourceBlock;
  // S.floatValue carries the minimum from block to block, and the caller must start it high
  // enough: a start of 5 over the cells 7 and 9 stays 5, with a count of 2.
  float low = S.floatValue;
  int32_t count = 0;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    float v = cells[k];
    if (!Valid(v)) continue;
    ++count;
    if (low >= v) low = v;
  }
  S.floatValue = low;
  S.count += count;
  S.sourceBlock += S.valuesInBlock;
}

void MaxOfBlock() {
  const float* cells = S.sourceBlock;
  // Carried over likewise, so the starting value must not lie above the true maximum.
  float high = S.floatValue;
  int32_t count = 0;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    float v = cells[k];
    if (!Valid(v)) continue;
    ++count;
    if (!(high > v)) high = v;
  }
  S.floatValue = high;
  S.count += count;
  S.sourceBlock += S.valuesInBlock;
}

void SumOfBlock() {
  const float* cells = S.sourceBlock;
  double sum = S.sum;
  int32_t count = 0;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    float v = cells[k];
    if (!Valid(v)) continue;
    ++count;
    sum += v;
  }
  S.sum = sum;
  S.count += count;
  S.sourceBlock += S.valuesInBlock;
}

void SumAndSquaresOfBlock() {
  const float* cells = S.sourceBlock;
  double sum = S.sum;
  double squares = S.sumSquares;
  int32_t count = 0;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    float v = cells[k];
    if (!Valid(v)) continue;
    ++count;
    sum += v;
    // Widened before multiplying: 1e20 squared is 1e40, which a double holds and a float cannot.
    squares += double(v) * v;
  }
  S.sum = sum;
  S.sumSquares = squares;
  S.count += count;
  S.sourceBlock += S.valuesInBlock;
}

void CountOfBlock() {
  const float* cells = S.sourceBlock;
  int32_t count = 0;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) count += Valid(cells[k]);
  S.count += count;
  S.sourceBlock += S.valuesInBlock;
}

int32_t CountNonzeroOfMask() {
  COL* savedSource = S.source;
  float* savedBlock = S.sourceBlock;
  // Makes the mask the source so that the one-column walker can be used. S.count is overwritten,
  // and the block count and length stay as this walk leaves them.
  S.source = S.mask;
  S.count = 0;
  ForEachBlockOfSourceCOL([] {
    for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock)
      if (*S.sourceBlock != 0.0f) ++S.count;
  });
  S.source = savedSource;
  S.sourceBlock = savedBlock;
  return S.count;
}
