// TRANSPOSECOL writes columns as rows and TRANSPOSEROW rows as columns,
// from one data sheet into another, a whole column or row at a time
// through an array of values.
#pragma once

#include <cstdint>
#include <string>

#include "qkdsys.h"

struct COLLIST;
struct ColRowRangeList;

// What the scan read; the lists are its own.
struct TransposeParse {
  COLLIST* rows = nullptr;
  COLLIST* columns = nullptr;
};
// 'C' (columns, then rows) or 'R' (rows, then columns): 1 with both lists,
// else 0 with every reason reported and nothing kept.
int ParseTransposeCommand(const char* text, int line, int column, char letter, TransposeParse* parse);
void FreeTransposeParse(TransposeParse* parse);
// The command's work: 1, or 0 when it failed (every reason reported).
int TransposeColRowCommand(const char* text, int line, int column, char letter);

// Each gives 0 or the number of the message that explains the failure.
int TransposeColumnsToRows(const ColumnRefList* source, ColRowRangeList* destination);
int TransposeColumnToRow(int32_t sheet, int32_t column, int32_t toSheet, int32_t row);
int TransposeRowsToColumns(ColRowRangeList* source, const ColumnRefList* destination);
int TransposeRowRange(int32_t sheet, int32_t first, int32_t last, int32_t toSheet, int32_t startColumn);

// The type letters of the sheet's columns 1 .. last, cut to one letter
// when all are float or all text: 0, or 177 (a column missing or of
// another type), 175 (no columns), kDsNoSuchSheet.
int RowTypeString(int32_t sheet, std::string* types);
// Row row of columns 1 .. n into the array (4-byte floats or 32-byte text
// cells by the type string): 1, or 0 after 177 "PutRowInArray" for another
// letter, or 0 when a cell cannot be read.
int PutRowInArray(int32_t sheet, int32_t row, int32_t n, const char* types, void* array);
