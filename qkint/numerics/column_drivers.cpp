/*
 * Runs scalar routines over the float columns passed to a built-in call and stores finished
 * columns in variables. A driver fetches and checks the arguments, makes a result of the same
 * length, and walks all blocks in step through the shared element-loop state. Only after the walk
 * are the arguments removed and the result pushed, so a failed check or lock leaves them in place.
 * Because that state is global, a routine called during a walk must not start another one.
 */
#include "numerics/column_drivers.h"

#include <initializer_list>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/variables.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// The walk's channel to its routine: the drivers put block pointers and lengths here, and an
// ElementRoutine takes no parameters.
ElementLoopState& S = g_elementLoop;

// The cast only fits the state's pointer type; the block is locked for reading and must not be
// written through it.
float* LockForReading(const COL* column, int32_t block) {
  return const_cast<float*>(static_cast<const float*>(DsLockBlockForReading(column, block)));
}

// A new column of the length and letter with one use, ours; null after 20046.
COL* NewResultColumn(int32_t length, char type) {
  COL* result = DsNewColumn(length, type);
  if (!result) UtlReportMessage(kCodeNoMemory, "");
  return result;
}

// Removes n arguments and pushes the result, which then holds its own use.
int16_t PopArgsPushColumn(uint32_t n, char type, COL* result) {
  PopArgs(n);
  int pushed = PushCOLResult(type, result);
  DsReleaseObject(&result);
  return pushed ? 1 : -1;
}

// Block i of a float column and of a text column of one length hold
// different rows; a text argument walked with a float result would write
// past the result's blocks. false after 195.
bool AllFloat(std::initializer_list<const COL*> columns) {
  // The pointers are used unchecked, so callers test for null arguments first.
  for (const COL* column : columns) {
    if (column->type == 'F') continue;
    UtlReportMessage(kCodeNotFloat, "");
    return false;
  }
  return true;
}

// Called once the blocks are unlocked, since giving up the only use ends the result.
int16_t DropResult(COL* result) {
  UtlReportMessage(kCodeInternal, "data corrupted");
  DsReleaseObject(&result);
  return -1;
}

}  // namespace

// The result's blocks are written as floats and paired by index with the source's, so resultType
// must be a letter whose cells are laid out like those of 'F'.
int16_t ApplyDistFnToCOLArg(char resultType, FloatElementFn fn) {
  COL* source = GetCOLArg(1, &S.arg1Length, false, true);
  if (!source || !AllFloat({source})) return -1;
  COL* result = NewResultColumn(source->length, resultType);
  if (!result) return -1;
  {
    // The inner scope ends the walk before the arguments are popped, while the source column that
    // the state points to is still held.
    ElementWalk walk;
    S.source = source;
    S.blockCount = DsGetBlockCount(source);
    for (int32_t i = 0; i < S.blockCount; ++i) {
      S.valuesInBlock = DsGetBlockLength(source, i);
      S.sourceBlock = LockForReading(source, i);
      S.resultBlock = static_cast<float*>(DsLockBlock(result, i));
      // Both locks are tried before the test and both are undone after it, so success and failure
      // share one path.
      bool locked = S.sourceBlock && S.resultBlock;
      if (locked) {
        for (int32_t k = 0; k < S.valuesInBlock; ++k) {
          float v = S.sourceBlock[k];
          // A missing value never reaches fn; it goes straight to the result as missing.
          S.resultBlock[k] = UtlIsMissing(v) ? UtlMissingValue() : NumStoreFloat(fn(v));
        }
      }
      DsUnlockBlock(source, i);
      DsUnlockBlock(result, i);
      if (!locked) return DropResult(result);
    }
  }
  return PopArgsPushColumn(1, resultType, result);
}

int16_t ApplyFnToThreeCOLArgs(char resultType, ElementRoutine routine) {
  int32_t third = 0;
  COL* first = GetCOLArg(1, &S.arg1Length, false, true);
  // Each fetch depends on the one before, so a null last stands for a failure of any of the three,
  // and the later ones are not tried.
  COL* second = first ? GetCOLArg(2, &S.arg2Length, false, true) : nullptr;
  COL* last = second ? GetCOLArg(3, &third, false, true) : nullptr;
  if (!last || !AllFloat({first, second, last})) return -1;
  if (first->length != second->length || first->length != last->length) {
    UtlReportMessage(kCodeLengthsDiffer, "");
    return -1;
  }
  COL* result = NewResultColumn(first->length, resultType);
  if (!result) return -1;
  {
    ElementWalk walk;
    S.source = first;
    S.second = second;
    S.blockCount = DsGetBlockCount(first);
    // The first column's block count serves all four, because their lengths were found equal and
    // the arguments are all float.
    for (int32_t i = 0; i < S.blockCount; ++i) {
      S.valuesInBlock = DsGetBlockLength(first, i);
      S.sourceBlock = LockForReading(first, i);
      S.secondBlock = LockForReading(second, i);
      S.thirdBlock = LockForReading(last, i);
      S.resultBlock = static_cast<float*>(DsLockBlock(result, i));
      bool locked = S.sourceBlock && S.secondBlock && S.thirdBlock && S.resultBlock;
      // Runs once per block, not per value: the routine loops over valuesInBlock itself and has to
      // deal with missing values, as nothing is filtered here.
      if (locked) routine();
      DsUnlockBlock(first, i);
      DsUnlockBlock(second, i);
      DsUnlockBlock(last, i);
      DsUnlockBlock(result, i);
      if (!locked) return DropResult(result);
    }
  }
  return PopArgsPushColumn(3, resultType, result);
}

// There are two routes: an object variable has its column pointer swapped in the record, while any
// other variable is resolved to a sheet and column and stored there.
int StoreCOLInArg(COL* column, uint16_t index, int16_t* code) {
  CodeUnit* unit = CurrentUnit();
  VariableRecord* record = unit ? UnitVariable(unit, index) : nullptr;
  // This status stands when there is no running unit, no such variable, or a reference that does
  // not resolve to a sheet column.
  int status = kDsNoSuchColumn;
  if (record && column && VariableKind(*record) == kVarObject) {
    // The record's use moves to the new column; the new use comes first in
    // case both are the same column.
    ++column->useCount;
    // The old column is released last, when the record already points to the new one, so the
    // record never names a column that is gone.
    COL* old = record->column;
    record->column = column;
    record->type = column->type;
    DsReleaseObject(&old);
    status = 0;
  } else if (record) {
    ColumnRefTarget target;
    std::string text;
    if (GetColumnRefOfVar(unit, index, &target, &text, false) == 1 && target.sheet != kObjectSheet)
      status = DsStoreColumn(target.sheet, target.column, column);
  }
  // On success *code is left as it was, so a caller that reads it must set it to 0 beforehand.
  if (status != 0 && code) *code = static_cast<int16_t>(status);
  return status;
}
