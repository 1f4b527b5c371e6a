/*
 * Runs an element function over the interpreter's arguments, row by row when there are columns
 * among them. GatherElementArgs gives each argument a slot that points to its value, and each
 * column also an entry for its blocks. EvaluateElementFnOverCOLs then locks one block per column
 * and moves the column slots from cell to cell between calls, while the slots of single values
 * stay where they are. A new result column joins the walk as one more column, written through its
 * own slot. The record is made, gathered, run and freed in that order.
 */
#include "builtins/element_args.h"

#include <cstdint>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

constexpr int kInternal = 75;
constexpr int kNoMemory = 20046;
constexpr int kLengthsDiffer = 157;

// A string argument without a value reads as the empty text.
char g_noText[1] = "";

int Invalid(const char* text) {
  UtlReportMessage(kInternal, text);
  return -1;
}

void* Lock(const ElementArgColumn& entry, int32_t block) {
  return entry.forWriting ? DsLockBlock(entry.column, block)
                          : const_cast<void*>(DsLockBlockForReading(entry.column, block));
}

// A block of -1 marks a column with nothing locked, so a second call unlocks nothing twice. The
// slot is cleared with it, so that it does not point into an unlocked block.
void UnlockHeld(ElementArgs* args) {
  for (int j = 0; j < args->columnCount; ++j) {
    ElementArgColumn& entry = args->columns[j];
    if (entry.block >= 0) DsUnlockBlock(entry.column, entry.block);
    entry.block = -1;
    args->slots[entry.slot].value = nullptr;
  }
}

// Column j's block b locked under its slot; false after 75.
bool LockInto(ElementArgs* args, int j, int32_t b) {
  ElementArgColumn& entry = args->columns[j];
  void* cells = Lock(entry, b);
  // The other columns' blocks are released here, so callers can return at once.
  if (!cells) {
    UnlockHeld(args);
    UtlReportMessage(kInternal, "data corrupted");
    return false;
  }
  entry.block = b;
  args->slots[entry.slot].value = cells;
  args->valuesLeft[j] = DsGetBlockLength(entry.column, b);
  return true;
}

// Callers check the capacity first. The entry records the slot's index before the count goes up,
// and the slot stays null until a block is locked.
void AddColumn(ElementArgs* args, COL* column, char slotType, bool forWriting) {
  ElementArgColumn& entry = args->columns[args->columnCount++];
  entry = {column, args->slotCount, column->type == 'S' ? kDsTextCellSize : 4, forWriting, -1};
  args->slots[args->slotCount++] = {nullptr, slotType};
}

// m calls, each followed by every column's slot moving on by one cell. A
// slot is set from its first cell and the row rather than moved on from its
// last value, so no row waits for the store of the one before.
template <int N>
void CallRows(ElementArgs* args, ElementFunction fn, int32_t m) {
  ElementArgSlot* slot[N];
  char* first[N];
  intptr_t step[N];
  for (int j = 0; j < N; ++j) {
    slot[j] = &args->slots[args->columns[j].slot];
    first[j] = static_cast<char*>(slot[j]->value);
    step[j] = args->columns[j].elementSize;
  }
  for (int32_t row = 0; row < m; ++row) {
    for (int j = 0; j < N; ++j) slot[j]->value = first[j] + row * step[j];
    fn(args);
  }
  // Leaves the slots just after the last row called, so a column whose block is longer goes on
  // from there in the next round.
  for (int j = 0; j < N; ++j) slot[j]->value = first[j] + m * step[j];
}

// The same for columns of one cell size whose slots follow one another
// (arguments of one kind, then the result): one step for all, and the slots
// at fixed places after the first.
template <int N>
void CallRowsInStep(ElementArgs* args, ElementFunction fn, int32_t m) {
  // Relies on ColumnsInStep: column j is then at slot[j], and one offset serves every column.
  ElementArgSlot* slot = &args->slots[args->columns[0].slot];
  const intptr_t step = args->columns[0].elementSize;
  char* first[N];
  for (int j = 0; j < N; ++j) first[j] = static_cast<char*>(slot[j].value);
  for (intptr_t offset = 0, end = m * step; offset < end; offset += step) {
    for (int j = 0; j < N; ++j) slot[j].value = first[j] + offset;
    fn(args);
  }
  for (int j = 0; j < N; ++j) slot[j].value = first[j] + m * step;
}

// A single value between columns breaks the run: column, float, column put the columns in slots 0
// and 2. Float, column, column put them in 1 and 2, which is in step if their cell sizes agree.
bool ColumnsInStep(const ElementArgs* args) {
  for (int j = 1; j < args->columnCount; ++j) {
    const ElementArgColumn& entry = args->columns[j];
    if (entry.slot != args->columns[0].slot + j || entry.elementSize != args->columns[0].elementSize) return false;
  }
  return true;
}

void CallRowsOfAnyCount(ElementArgs* args, ElementFunction fn, int32_t m) {
  const int count = args->columnCount;
  const ElementArgColumn* columns = args->columns;
  for (int32_t row = 0; row < m; ++row) {
    fn(args);
    for (int j = 0; j < count; ++j) {
      ElementArgSlot& slot = args->slots[columns[j].slot];
      slot.value = static_cast<char*>(slot.value) + columns[j].elementSize;
    }
  }
}

// There is room for n columns as well as n slots, since each argument may be a column. No result
// is pushed here.
int16_t Apply(int n, ElementFunction fn, bool forWriting) {
  ElementArgs* args = NewElementArgs(n, n);
  if (!args) return -1;
  int status = GatherElementArgs(args, n, true, forWriting);
  if (status == 1) status = RunElementFn(args, fn);
  FreeElementArgs(args);
  return static_cast<int16_t>(status);
}

}  // namespace

// With no values the answer is the start value, 0x7FFFFFFF.
int32_t MinOfLONGs(int n, const int32_t* values) {
  int32_t least = 0x7FFFFFFF;
  for (int k = 0; k < n; ++k)
    if (values[k] < least) least = values[k];
  return least;
}

ElementArgs* NewElementArgs(int slots, int columns) {
  if (slots < 0) slots = 0;
  if (columns < 0) columns = 0;
  auto* args = static_cast<ElementArgs*>(UtlAllocZeroed(sizeof(ElementArgs)));
  if (args) {
    // At least one entry each, so that a record of no arguments is not null.
    args->columns = static_cast<ElementArgColumn*>(UtlAlloc(sizeof(ElementArgColumn) * uint32_t(columns + 1)));
    args->slots = static_cast<ElementArgSlot*>(UtlAlloc(sizeof(ElementArgSlot) * uint32_t(slots + 1)));
    args->blocksLeft = static_cast<int32_t*>(UtlAlloc(sizeof(int32_t) * uint32_t(columns + 1)));
    args->valuesLeft = static_cast<int32_t*>(UtlAlloc(sizeof(int32_t) * uint32_t(columns + 1)));
    args->columnCapacity = columns;
    args->slotCapacity = slots;
  }
  if (!args || !args->columns || !args->slots || !args->blocksLeft || !args->valuesLeft) {
    FreeElementArgs(args);
    UtlReportMessage(kNoMemory, "");
    return nullptr;
  }
  return args;
}

void FreeElementArgs(ElementArgs* args) {
  if (!args) return;
  UtlFree(args->columns);
  UtlFree(args->slots);
  UtlFree(args->blocksLeft);
  UtlFree(args->valuesLeft);
  UtlFree(args);
}

int GatherElementArgs(ElementArgs* args, int n, bool remove, bool forWriting) {
  if (n > args->slotCapacity || n > args->columnCapacity) return Invalid("");
  // Every letter is checked first: an argument that would get no slot moves
  // the later ones, and the function would read slots never set.
  for (int i = 1; i <= n; ++i) {
    char type = GetArgType(uint32_t(i));
    bool known = type == 'F' || type == 'L' || type == 'S' || type == 'f' || type == 'i' || type == 'l' || type == 's';
    if (!known) return Invalid("invalid data types");
  }
  args->columnCount = 0;
  args->slotCount = 0;
  for (int i = 1; i <= n; ++i) {
    const auto position = uint32_t(i);
    char type = GetArgType(position);
    ElementArgSlot& slot = args->slots[args->slotCount];
    switch (type) {
      case 'F':
      case 'L':
      case 'S': {
        COL* column = GetCOLArg(position, nullptr, forWriting, true);
        if (!column) return -1;
        AddColumn(args, column, type == 'F' ? 'f' : type == 'L' ? 'l' : 's', forWriting);
        // AddColumn has counted the slot already, and its value is rightly null until a block is
        // locked, so the check and the count below are skipped.
        continue;
      }
      case 'f':
        slot = {GetFLOATArgPtr(position), 'f'};
        break;
      case 'i':
      case 'l':
        slot = {GetLONGArgPtr(position), 'l'};
        break;
      default: {
        char* text = GetSTRINGArg(position);
        slot = {text ? text : g_noText, 's'};
        break;
      }
    }
    if (!slot.value) return Invalid("invalid data types");
    ++args->slotCount;
  }
  // Popped once every argument has been gathered, so a failure above does not remove them.
  if (remove) PopArgs(uint32_t(n));
  return 1;
}

int RunElementFn(ElementArgs* args, ElementFunction fn) {
  // The walk over columns needs at least one: the minimum of no counts is 0x7FFFFFFF and would
  // never fall to 0.
  if (args->columnCount == 0) {
    fn(args);
    return 1;
  }
  return EvaluateElementFnOverCOLs(args, fn);
}

int EvaluateElementFnOverCOLs(ElementArgs* args, ElementFunction fn) {
  const int count = args->columnCount;
  ElementArgColumn* columns = args->columns;
  for (int j = 1; j < count; ++j) {
    // Comparing neighbours is enough to make all lengths equal. The blocks may still end at
    // different rows.
    if (columns[j].column->length != columns[j - 1].column->length) {
      UtlReportMessage(kLengthsDiffer, "");
      return -1;
    }
  }
  for (int j = 0; j < count; ++j) {
    columns[j].block = -1;
    args->blocksLeft[j] = DsGetBlockCount(columns[j].column);
    args->valuesLeft[j] = 0;
    // A column without blocks has nothing to lock; its count of 0 ends the walk before the first
    // call.
    if (args->blocksLeft[j] > 0 && !LockInto(args, j, 0)) return -1;
  }
  const bool inStep = ColumnsInStep(args);
  while (MinOfLONGs(count, args->blocksLeft) > 0) {
    // The longest run in which no column crosses a block end. With a block of 100 against blocks
    // of 60 and 40, the first round makes 60 calls; the first column then has 40 left, the second
    // locks its next block, and a round of 40 finishes both.
    const int32_t m = MinOfLONGs(count, args->valuesLeft);
    // The sign carries the choice: three columns in step give 3, otherwise -3. Five or more go to
    // the default.
    switch (inStep ? count : -count) {
      case 1: CallRowsInStep<1>(args, fn, m); break;
      case 2: CallRowsInStep<2>(args, fn, m); break;
      case 3: CallRowsInStep<3>(args, fn, m); break;
      case 4: CallRowsInStep<4>(args, fn, m); break;
      case -1: CallRows<1>(args, fn, m); break;
      case -2: CallRows<2>(args, fn, m); break;
      case -3: CallRows<3>(args, fn, m); break;
      case -4: CallRows<4>(args, fn, m); break;
      default: CallRowsOfAnyCount(args, fn, m); break;
    }
    for (int j = 0; j < count; ++j) {
      if ((args->valuesLeft[j] -= m) > 0) continue;
      ElementArgColumn& entry = columns[j];
      DsUnlockBlock(entry.column, entry.block);
      const int32_t next = entry.block + 1;
      entry.block = -1;
      args->slots[entry.slot].value = nullptr;
      if (--args->blocksLeft[j] > 0 && !LockInto(args, j, next)) return -1;
    }
  }
  UnlockHeld(args);
  return 1;
}

int EvaluateElementFnToNewCOL(char resultType, ElementArgs* args, ElementFunction fn) {
  // With no column argument the function gives one row.
  int32_t length = args->columnCount > 0 ? args->columns[0].column->length : 1;
  COL* result = DsNewColumn(length, resultType);
  if (!result) {
    UtlReportMessage(kNoMemory, "");
    return -1;
  }
  if (resultType == 'F' || resultType == 'L' || resultType == 'S') {
    // The result needs an entry and a slot of its own, so a record for n arguments must have room
    // for n + 1.
    if (args->columnCount >= args->columnCapacity || args->slotCount >= args->slotCapacity) {
      DsFreeColumn(&result);
      return Invalid("");
    }
    // Added last, so the function finds the result in the slot after its arguments, and the walk
    // moves it on like the other columns.
    AddColumn(args, result, resultType == 'F' ? 'f' : resultType == 'L' ? 'l' : 's', true);
  }
  if (EvaluateElementFnOverCOLs(args, fn) != 1) {
    DsFreeColumn(&result);
    return -1;
  }
  int pushed = PushCOLResult(resultType, result);
  DsReleaseObject(&result);  // the temporary holds its own use
  return pushed ? 1 : -1;
}

int16_t ApplyElementFnToArgs(int n, ElementFunction fn) { return Apply(n, fn, false); }

// The columns are locked for writing, so the function may store into its arguments' cells.
int16_t ApplyElementFnToArgsForWrite(int n, ElementFunction fn) { return Apply(n, fn, true); }

int16_t ApplyElementFnToArgsNewCOL(char resultType, int n, ElementFunction fn) {
  ElementArgs* args = NewElementArgs(n + 1, n + 1);
  if (!args) return -1;
  int status = GatherElementArgs(args, n, true, true);
  if (status == 1) status = EvaluateElementFnToNewCOL(resultType, args, fn);
  FreeElementArgs(args);
  return static_cast<int16_t>(status);
}
