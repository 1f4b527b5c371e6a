// The column commands CopyCol, MoveCol, AppendCol, StackCol and ExchangeCol:
// whole columns between places of one or two data sheets, named by two
// column groups, the source first. The pairing of two column lists is also
// what COPYDS and the statistics sort copy through.
#pragma once

#include <cstdint>

#include "qkdsys.h"

struct COLLIST;

enum class ColumnCommandKind { kCopy, kMove, kAppend, kStack, kExchange };

// What the scan of a column command read; the lists are its own.
struct ColumnCommandParse {
  COLLIST* source = nullptr;
  COLLIST* destination = nullptr;
  bool shiftLeft = true;  // MoveCol closes the gaps it leaves
};
// Reads the command text that starts at the script line and column: 1 with
// both groups' lists; 0 with every reason reported and nothing kept. A
// "DataSheet" named after the first group that does not exist is made
// (and becomes current) when the second group is read.
int ParseColumnCommand(const char* text, int line, int column, ColumnCommandParse* parse);
void FreeColumnCommandParse(ColumnCommandParse* parse);

// The family's worker: parses the text and does the kind's work. 1, or 0
// when the command failed (every reason reported).
int ColumnCommand(const char* text, int line, int column, ColumnCommandKind kind);

// A pair operation: (source sheet, source column, destination sheet,
// destination column, copy flag); 0 or the data system's code.
using PairOperation = int (*)(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int copy);
// Copy flag 1 copies (DsCopyColumnTo), 0 moves (DsMoveColumnTo).
int CopyOrMoveColumn(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int copy);
// Appends the values (DsAppendColumnValues); the copy flag is not used.
int AppendColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int copy);

// Pairs the lists and runs the operation on each pair: one to one; many
// sources to one destination (source k goes to the destination's column +
// k); one source to many destinations (with copy flag 1 for all but the
// last pair made). Pairs are made forward when the first destination column
// is below the first source column, else backward, and every pair reads its
// source as it stood before the first pair. Other shapes are 190. After
// every pair was made, drop removes the source places that received no
// column. 1, or 0 after a message (a failed pair stops the pairing).
int PairwiseColumnDriver(const ColumnRefList* source, const ColumnRefList* destination, int copy, int drop,
                         PairOperation operation);
int CopyColumnsPairwise(const ColumnRefList* source, const ColumnRefList* destination, int drop);
// Appends every source, in order, to each destination in turn. 1, or 0.
int StackColumns(const ColumnRefList* source, const ColumnRefList* destination);
// Swaps the contents of the two lists' columns pair by pair through an
// invisible sheet; 190 "ExchangeCol" for lists of different lengths. 1, or 0.
int ExchangeColumns(const ColumnRefList* source, const ColumnRefList* destination);
