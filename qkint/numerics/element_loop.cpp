#include "numerics/element_loop.h"

#include "numerics/num_frame.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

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
  if (S.source->length != S.mask->length) {
    ReportBadBlock();
    return;
  }
  WalkLocked(false, true, call);
}

bool Valid(float value) { return !UtlIsMissing(value); }

}  // namespace

bool ForEachBlockOfSourceCOL(BlockRoutine routine, bool forWriting) {
  ElementWalk walk;
  S.blockCount = DsGetBlockCount(S.source);
  for (int32_t i = 0; i < S.blockCount; ++i) {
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

void MinOfBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    float v = *S.sourceBlock;
    if (!Valid(v)) continue;
    ++S.count;
    if (S.floatValue >= v) S.floatValue = v;
  }
}

void MaxOfBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    float v = *S.sourceBlock;
    if (!Valid(v)) continue;
    ++S.count;
    if (!(S.floatValue > v)) S.floatValue = v;
  }
}

void SumOfBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    float v = *S.sourceBlock;
    if (!Valid(v)) continue;
    ++S.count;
    S.sum += v;
  }
}

void SumAndSquaresOfBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    float v = *S.sourceBlock;
    if (!Valid(v)) continue;
    ++S.count;
    S.sum += v;
    S.sumSquares += double(v) * v;
  }
}

void CountOfBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock)
    if (Valid(*S.sourceBlock)) ++S.count;
}

int32_t CountNonzeroOfMask() {
  COL* savedSource = S.source;
  float* savedBlock = S.sourceBlock;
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
