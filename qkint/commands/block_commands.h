// The block commands COPYBLOCK, DELETEBLOCK, INSERTBLOCK, MOVEBLOCK and
// TRANSPOSEBLOCK: a set of columns and a set of rows in them (a row list or
// a condition) copied, deleted, inserted, moved or turned on its side.
// Copies read the sources as they stood before the command; a move deletes
// the source rows where they stand after the copy, never a row that received
// copied values. CopyBlockRanges and TransposeBlockData are in qkint.h.
#pragma once

#include <cstdint>
#include <vector>

#include "qkdsys.h"

struct ColRowRangeList;

enum class BlockKind { kCopy = 0, kDelete = 1, kInsert = 2, kMove = 3, kTranspose = 4 };

// What the scan read; the lists and the mask are its own.
struct BlockCommandParse {
  ColumnRefList* source = nullptr;
  ColRowRangeList* ranges = nullptr;
  int expression = 100;  // 100 no condition, 1 evaluated (mask set), 0 failed
  COL* mask = nullptr;   // the condition's column, one use of its own
  int32_t sourceSheet = 0;
  int32_t destinationSheet = 0;
  int32_t startColumn = 0;
  int32_t startRow = 0;  // 0: after the last row
  bool overwrite = false;
};

// Reads the command text that starts at the script line and column: 1 when
// the command may do its work, 0 with every reason reported.
int ParseBlockCommand(const char* text, int line, int column, BlockKind kind, BlockCommandParse* parse);
void FreeBlockCommandParse(BlockCommandParse* parse);
// Parses and does the kind's work. 1, or 0 when the command failed.
int BlockCommand(const char* text, int line, int column, BlockKind kind);

// Makes each destination column startColumn + i of the sheet that has an
// existing source exist with the source's type, and gives the new places the
// sources' names when no name clashes and none of them had a name or rows.
// 0, or the data system's code (97 for a destination of another type).
int PrepareBlockTargets(const ColumnRefList* refs, int32_t sheet, int32_t startColumn);
// Deletes (direction -1) or inserts (+1) the ranges' rows in each existing
// referenced column, the ranges from the last to the first. 0 or a code.
int ShiftBlockRanges(const ColumnRefList* refs, ColRowRangeList* ranges, int direction);
// The same for the rows the mask selects (not 0.0), all in one walk of each
// column. 0 or a code.
int ShiftBlockMasked(const ColumnRefList* refs, const COL* mask, int direction);
// Copies the rows the mask selects into the destination columns from the
// start row on (0: after each one's last row). 1, or 0 after a message.
int CopyBlockMasked(const ColumnRefList* refs, const COL* mask, int32_t sheet, int32_t startColumn,
                    int32_t startRow, int overwrite);

// The column rebuilt without (direction -1) or with an empty row before
// (+1) each row the mask selects, in one walk of the two columns' blocks;
// rows past the mask's end stay. Null with *code (75, 20046, 20273).
COL* ShiftColumnMasked(const COL* column, const COL* mask, int direction, int* code);
// Writes the source rows the mask selects, in order, from the destination's
// row on (the destination holds those rows). False when a block cannot be
// read or written.
bool CopyRowsUnderMask(COL* destination, int32_t row, const COL* source, const std::vector<float>& mask);

// ---------------------------------------------------------------- cells
// Every cell of the column, kDsTextCellSize bytes for a text, 4 otherwise;
// false when a block cannot be read.
bool ReadColumnCells(const COL* column, std::vector<unsigned char>* cells);
// A new column of the type holding the cells; null when memory is short.
COL* ColumnFromCells(char type, const unsigned char* cells, int32_t count);
// Overwrites count cells from the 0-based row on (the column holds them);
// false when a block cannot be written.
bool WriteColumnCells(COL* column, int32_t row, const unsigned char* cells, int32_t count);
