/*
 * Finds the columns that built-in calls take as arguments and runs a routine over them block by
 * block. The routine has no parameters: it works on the locked blocks, their length and any scalar
 * in the shared element-loop state, which is filled before it runs. The drivers that take their
 * column from the argument stack make it private before writing, so that others sharing it keep
 * their values, and they remove the arguments only after the whole walk has succeeded.
 */
#include "engine/column_args.h"

#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

int ReportOutOfMemory() {
  UtlReportMessage(20046, "");
  return 0;
}

// For writing: a private copy takes the shared column's place in the
// variable or the sheet that holds it for this argument.
COL* MakePrivate(VariableRecord* record, const ColumnRefTarget& target, COL* column) {
  // The variable itself holds the column here, so the replacement goes straight into the record;
  // otherwise it must be stored in the sheet.
  if (target.sheet == kObjectSheet) {
    if (DsUnshareColumn(&record->column, 1) != 0) {
      ReportOutOfMemory();
      return nullptr;
    }
    return record->column;
  }
  COL* copy = DsCopyColumn(column);
  if (!copy) {
    ReportOutOfMemory();
    return nullptr;
  }
  int status = DsStoreColumn(target.sheet, target.column, copy);
  COL* held = copy;
  DsReleaseObject(&held);  // the sheet alone holds the copy, or nobody
  if (status == 0) return copy;
  UtlReportMessage(status, ColumnRefText(*record, target));
  return nullptr;
}

// The cast only unites the two return types: memory locked for reading must not be written by the
// routine.
void* LockBlock(COL* column, int32_t block, bool forWriting) {
  return forWriting ? DsLockBlock(column, block) : const_cast<void*>(DsLockBlockForReading(column, block));
}

// Every block of the source column through the routine; false after 75.
bool WalkSourceBlocks(bool forWriting, ElementRoutine routine) {
  ElementWalk walk;
  S.blockCount = DsGetBlockCount(S.source);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    S.valuesInBlock = DsGetBlockLength(S.source, i);
    S.sourceBlock = static_cast<float*>(LockBlock(S.source, i, forWriting));
    // If the lock fails for the last of three blocks, the first two have been through the routine
    // and keep any change.
    if (!S.sourceBlock) {
      UtlReportMessage(kDsInternal, "data corrupted");
      return false;
    }
    routine();
    DsUnlockBlock(S.source, i);
  }
  return true;
}

}  // namespace

COL* GetCOLArg(uint32_t n, int32_t* length, bool forWriting, bool reportMissing) {
  if (length) *length = 0;
  uint16_t index = 0;
  VariableRecord* record = GetArgRecord(n, &index);
  if (!record) return nullptr;
  ColumnRefTarget target;
  COL* column = nullptr;
  if (ResolveColumnRef(CurrentUnit(), record, &target, false, false) == 1)
    column = target.object ? target.object : DsGetColumn(target.sheet, target.column);
  int32_t columnLength = column ? column->length : 0;
  if (length) *length = columnLength;
  if (!column || (reportMissing && columnLength == 0)) {
    if (reportMissing) UtlReportMessage(158, ColumnRefText(*record, target));
    return nullptr;
  }
  // A use count of 1 means no other holder would see the change, so the column is then written in
  // place.
  if (forWriting && column->useCount > 1) return MakePrivate(record, target, column);
  return column;
}

void LoadScalarArgForLoop(char type, uint32_t n) {
  if (type == 'f') {
    S.floatValue = GetFLOATArg(n);
  } else if (type == 'l') {
    S.longValue = GetLONGArg(n);
    // Routines that work in floats can use a long argument directly: 5 is stored as 5 and as 5.0.
    S.floatValue = static_cast<float>(S.longValue);
  } else if (type == 's') {
    const char* text = GetSTRINGArg(n);
    CopyToTextCell(S.stringValue, text ? text : "");
  }
}

int ForEachBlockOfCOLArg(char resultType, int mode, ElementRoutine routine) {
  COL* column = GetCOLArg(1, &S.arg1Length, mode != kWalkRead, true);
  if (!column) return 0;
  COL* copy = nullptr;
  // Copied before the walk, so the result keeps the old values while the argument's column takes
  // the new ones.
  if (mode == kWalkCopyResult && !(copy = DsCopyColumn(column))) return 0;
  S.source = column;
  if (!WalkSourceBlocks(mode != kWalkRead, routine)) {
    DsReleaseObject(&copy);
    return 0;
  }
  PopArgs(1);
  int pushed = 1;
  if (mode == kWalkInPlace) pushed = PushCOLResult(resultType, column);
  if (mode == kWalkCopyResult) pushed = PushCOLResult(resultType, copy);
  DsReleaseObject(&copy);  // the result holds its own use
  return pushed ? 1 : 0;
}

int ForEachBlockOfCOLArgWithScalar(char resultType, char scalarType, bool push, bool forWriting,
                                   ElementRoutine routine) {
  LoadScalarArgForLoop(scalarType, 1);
  COL* column = GetCOLArg(2, &S.arg2Length, forWriting, true);
  if (!column) return 0;
  S.source = column;
  if (!WalkSourceBlocks(forWriting, routine)) return 0;
  PopArgs(2);
  return !push || PushCOLResult(resultType, column) ? 1 : 0;
}

int ForEachBlockOfCOLPair(ElementRoutine routine) {
  if (!S.source || !S.second || S.source->length != S.second->length) {
    UtlReportMessage(157, "");
    return 0;
  }
  ElementWalk walk;
  // Block count and lengths are read from the first column alone, which relies on the equal total
  // length checked above.
  S.blockCount = DsGetBlockCount(S.source);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    if (UtlPollUserBreak()) {
      UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
      return 0;
    }
    S.valuesInBlock = DsGetBlockLength(S.source, i);
    S.sourceBlock = static_cast<float*>(DsLockBlock(S.source, i));
    S.secondBlock = static_cast<float*>(DsLockBlock(S.second, i));
    // Both blocks are unlocked before a failure is reported, so neither lock is left behind.
    bool locked = S.sourceBlock && S.secondBlock;
    if (locked) routine();
    DsUnlockBlock(S.source, i);
    DsUnlockBlock(S.second, i);
    if (!locked) {
      UtlReportMessage(kDsInternal, "");
      return 0;
    }
  }
  return 1;
}

void CatNAME31(char* name, const char* text) {
  size_t have = std::strlen(name);
  if (have >= kTextCellSize - 1) return;
  // With 28 bytes in the name, 3 are left, so "abcde" adds "abc" and the terminator goes to index
  // 31, the last of the cell.
  size_t add = CutLength(text, kTextCellSize - 1 - have);
  std::memcpy(name + have, text, add);
  name[have + add] = '\0';
}
