// The element evaluator: the first n arguments of the current built-in call,
// in any mix of columns and scalars, gathered into slots, and an element
// function called once per row with every slot on that row's value. All
// column arguments are walked in lockstep across their blocks, so columns
// whose blocks hold different numbers of values (a text column has eight
// blocks to a float column's one) stay on the same row.
//
// Slot k holds argument k + 1 (slot 0 the last argument, the top of the
// stack); a result column's slot comes after them. The walk does not use the
// element-loop state, and an element function must not start a walk.
#pragma once

#include <cstdint>

struct COL;

// A scalar's slot points at its value for the whole call; a column's at the
// current row's cell (4 bytes a float, 32 a text cell).
struct ElementArgSlot {
  void* value;
  char type;  // f, l or s
};

struct ElementArgColumn {
  COL* column;  // not owned: the argument's variable or the pushed result holds it
  int slot;
  int elementSize;
  bool forWriting;
  int32_t block;  // the block locked, -1 none
};

struct ElementArgs {
  int columnCount;
  int columnCapacity;
  int slotCount;
  int slotCapacity;
  ElementArgColumn* columns;
  ElementArgSlot* slots;
  // The walk's blocks and values left in the current block, per column.
  int32_t* blocksLeft;
  int32_t* valuesLeft;
};

// Reads each argument's slot and writes the result slot's cell.
using ElementFunction = void (*)(ElementArgs* args);

// Arguments 1..n read only and removed; the function runs over them; nothing
// is pushed. 1, or -1 after a message.
int16_t ApplyElementFnToArgs(int n, ElementFunction fn);
// Arguments 1..n taken for writing and removed; a new column of the result
// type and the first column argument's length is filled through the last
// slot and pushed. 1, or -1 after a message with nothing pushed.
int16_t ApplyElementFnToArgsNewCOL(char resultType, int n, ElementFunction fn);
// As ApplyElementFnToArgs with the column arguments taken for writing.
int16_t ApplyElementFnToArgsForWrite(int n, ElementFunction fn);

// A record with room for the slots and columns; null after 20046.
ElementArgs* NewElementArgs(int slots, int columns);
// Fills the record from arguments 1..n by their letters (F, L, S columns; f,
// i, l, s scalars) and with remove takes n entries off the stack. 1, or -1
// with nothing removed: 158 for a column that is missing or empty, 75
// "invalid data types" for an argument of any other letter.
int GatherElementArgs(ElementArgs* args, int n, bool remove, bool forWriting);
// The function once when the record has no column, else the walk. 1 or -1.
int RunElementFn(ElementArgs* args, ElementFunction fn);
// The lockstep walk: 1, or -1 after 157 (columns of different lengths) or
// 75 "data corrupted" (a block that cannot be locked, every lock given back).
int EvaluateElementFnOverCOLs(ElementArgs* args, ElementFunction fn);
// Adds the result column and its slot, walks and pushes it. -1 after a
// message with the result freed and nothing pushed (20046 for no column).
int EvaluateElementFnToNewCOL(char resultType, ElementArgs* args, ElementFunction fn);
void FreeElementArgs(ElementArgs* args);  // null accepted

// The smallest of n values; 0x7FFFFFFF when n is 0.
int32_t MinOfLONGs(int n, const int32_t* values);
