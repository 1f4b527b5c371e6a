#include "builtins/element_drivers.h"

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kLengthsDiffer = 157;
constexpr int kNoMemory = 20046;
constexpr int kUserBreak = 20273;
constexpr int kInternal = 75;
constexpr int kTextsPerFloatBlock = 8;

// One column of a walk and the block pointer of the state it fills. A
// column walked at one float block per eight text blocks stays locked over
// them, and the routine's advance carries its pointer on.
struct Lane {
  COL* column;
  float** cursor;
  bool forWriting;
  bool perEightBlocks;
  int32_t locked = -1;  // the block held, -1 none

  bool Lock(int32_t block) {
    void* cells = forWriting ? DsLockBlock(column, block) : const_cast<void*>(DsLockBlockForReading(column, block));
    if (!cells) return false;
    locked = block;
    *cursor = static_cast<float*>(cells);
    return true;
  }
  void Unlock() {
    if (locked < 0) return;
    DsUnlockBlock(column, locked);
    locked = -1;
  }
};

template <int N>
void UnlockAll(Lane (&lanes)[N]) {
  for (Lane& lane : lanes) lane.Unlock();
}

// Every block of the driving column, with each lane's block locked around
// the routine; false after 20273 or 75, every lock given back.
template <int N>
bool WalkBlocks(const COL* driver, Lane (&lanes)[N], ElementRoutine routine) {
  ElementWalk walk;
  S.blockCount = DsGetBlockCount(driver);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    if (UtlPollUserBreak()) {
      UnlockAll(lanes);
      UtlReportMessage(kUserBreak, "", kUtlNoPosition, kUtlNoPosition);
      return false;
    }
    S.valuesInBlock = DsGetBlockLength(driver, i);
    for (Lane& lane : lanes) {
      int32_t block = lane.perEightBlocks ? i / kTextsPerFloatBlock : i;
      if (lane.locked == block) continue;
      lane.Unlock();
      if (!lane.Lock(block)) {
        UnlockAll(lanes);
        UtlReportMessage(kInternal, "data corrupted");
        return false;
      }
    }
    routine();
    for (Lane& lane : lanes)
      if (!lane.perEightBlocks) lane.Unlock();
  }
  UnlockAll(lanes);
  return true;
}

// The new column a driver fills, with the driver's use; null after 20046.
// Float results are written cell by cell and need no filling first; text
// cells are NUL-padded, so a routine may write only the text.
COL* NewResultColumn(int32_t length, char type) {
  COL* result = type == 'F' ? DsNewUnfilledColumn(length, type) : DsNewColumn(length, type);
  if (!result) UtlReportMessage(kNoMemory, "");
  S.result = result;
  return result;
}

int16_t Fail(COL* result) {
  DsFreeColumn(&result);
  S.result = nullptr;
  return -1;
}

// Removes n arguments and pushes the result, which then holds the use (a
// table that cannot grow has reported it).
int16_t PopArgsPushResult(uint32_t n, char type, COL* result) {
  PopArgs(n);
  int pushed = PushCOLResult(type, result);
  DsReleaseObject(&result);
  S.result = nullptr;
  return pushed ? 1 : -1;
}

int16_t InvalidTypes() {
  UtlReportMessage(kInternal, "invalid data types");
  return -1;
}

// A text source walked with a float result is paired at eight blocks to one.
bool Paired(const COL* source, char resultType) { return source->type == 'S' && resultType == 'F'; }

void ApplyDoubleFnBlock(DoubleFunction fn) {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    out[k] = IsMissingFloat(in[k]) ? MissingFloat() : StoredFloat(fn(double{in[k]}));
  S.sourceBlock += S.valuesInBlock;
  S.resultBlock += S.valuesInBlock;
}

DoubleFunction g_doubleFunction = nullptr;  // for the one walk that runs
void DoubleFnRoutine() { ApplyDoubleFnBlock(g_doubleFunction); }

// A walk of one column argument into a new column of the result type,
// then n arguments removed. A text result drives the walk (a float source is
// read at one block per eight); otherwise the source does.
int16_t WalkIntoNewColumn(COL* source, char resultType, uint32_t arguments, ElementRoutine routine) {
  COL* result = NewResultColumn(source->length, resultType);
  if (!result) return -1;
  S.source = source;
  bool resultDrives = resultType == 'S' && source->type == 'F';
  Lane lanes[] = {{source, &S.sourceBlock, false, resultDrives},
                  {result, &S.resultBlock, true, Paired(source, resultType)}};
  if (!WalkBlocks(resultDrives ? result : source, lanes, routine)) return Fail(result);
  return PopArgsPushResult(arguments, resultType, result);
}

}  // namespace

int16_t ApplyKernelToCOLPair(char resultType, ElementRoutine routine) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source) return -1;
  COL* second = GetCOLArg(2, &S.arg2Length, false, true);
  if (!second) return -1;
  if (S.arg1Length != S.arg2Length) {
    UtlReportMessage(kLengthsDiffer, "");
    return -1;
  }
  COL* result = NewResultColumn(S.arg1Length, resultType);
  if (!result) return -1;
  S.source = source;
  S.second = second;
  Lane lanes[] = {{source, &S.sourceBlock, false, false},
                  {second, &S.secondBlock, false, false},
                  {result, &S.resultBlock, true, Paired(source, resultType)}};
  if (!WalkBlocks(source, lanes, routine)) return Fail(result);
  return PopArgsPushResult(2, resultType, result);
}

int16_t ApplyKernelToCOLAndScalar(char resultType, char scalarType, bool columnIsLeft, ElementRoutine routine) {
  uint32_t columnArg = columnIsLeft ? 2 : 1;
  COL* source = GetCOLArg(columnArg, columnIsLeft ? &S.arg2Length : &S.arg1Length, false, true);
  if (!source) return -1;
  LoadScalarArgForLoop(scalarType, columnIsLeft ? 1 : 2);
  return WalkIntoNewColumn(source, resultType, 2, routine);
}

int16_t ApplyKernelToCOL(char type, ElementRoutine routine) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source) return -1;
  if (source->type != type) return InvalidTypes();
  return WalkIntoNewColumn(source, type, 1, routine);
}

int16_t ApplyDoubleFnToCOL(char resultType, DoubleFunction fn) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source) return -1;
  // Text blocks hold other rows than float blocks: read as floats, a text
  // column would be walked past the result's last block.
  if (source->type != 'F') return InvalidTypes();
  g_doubleFunction = fn;
  return WalkIntoNewColumn(source, resultType, 1, DoubleFnRoutine);
}

int16_t ConvertCOLByKernel(char resultType, ElementRoutine routine) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source) return -1;
  bool toFloat = resultType == 'F' && source->type == 'S';
  bool toText = resultType == 'S' && source->type == 'F';
  if (!toFloat && !toText) return InvalidTypes();
  return WalkIntoNewColumn(source, resultType, 1, routine);
}

int16_t ApplyKernelToFetchedCOL(COL* source, char resultType, uint32_t arguments, ElementRoutine routine) {
  return WalkIntoNewColumn(source, resultType, arguments, routine);
}

int16_t FillNewCOLByKernel(int32_t length, char type, ElementRoutine routine) {
  COL* result = NewResultColumn(length, type);
  if (!result) return -1;
  Lane lanes[] = {{result, &S.resultBlock, true, false}};
  if (!WalkBlocks(result, lanes, routine)) return Fail(result);
  return PopArgsPushResult(0, type, result);
}

int16_t ApplyKernelToCOLPairInPlace(char resultType, bool forWriting, ElementRoutine routine) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source) return -1;
  COL* second = GetCOLArg(2, &S.arg2Length, forWriting, true);
  if (!second) return -1;
  if (S.arg1Length != S.arg2Length) {
    UtlReportMessage(kLengthsDiffer, "");
    return -1;
  }
  S.source = source;
  S.second = second;
  bool paired = source->type == 'S' && second->type == 'F';
  Lane lanes[] = {{source, &S.sourceBlock, false, false}, {second, &S.secondBlock, forWriting, paired}};
  if (!WalkBlocks(source, lanes, routine)) return -1;
  PopArgs(2);
  if (!forWriting) return 1;
  return PushCOLResult(resultType, second) ? 1 : -1;
}
