// The row commands: COPYROW, MOVEROW and EXCHANGEROW pair source rows with
// destination rows over the columns the two sheets share (counted from
// column 1); DELETEROW and INSERTROW delete or insert whole rows of a sheet.
// Rows are row lists or, except for EXCHANGEROW, a condition. Copies read
// every source cell before the first write, so rows of one sheet give the
// result of copying the data as they stood; a move then deletes the source
// rows that received no copied value.
#pragma once

#include <cstdint>

// The letters of the workers.
inline constexpr char kCopyRows = 'C';
inline constexpr char kMoveRows = 'M';
inline constexpr char kExchangeRows = 'E';
inline constexpr char kDeleteRows = 'D';
inline constexpr char kInsertRows = 'I';

// COPYROW, MOVEROW, EXCHANGEROW: the command text that starts at the script
// line and column. 1, or 0 when the command failed (every reason reported).
int RowCommand(const char* text, int line, int column, char letter);
// DELETEROW, INSERTROW ('D', 'I'). 1, or 0.
int DeleteInsertRowCommand(const char* text, int line, int column, char letter);

// One cell from (sheet, column, row) to the destination place: nothing for
// a source column that does not exist or is shorter than the row; a place
// without a column is made with the source's type. 0, or the data system's
// code (reported).
int CopyCell(int32_t sheet, int32_t column, int32_t row, int32_t toSheet, int32_t toColumn, int32_t toRow);
// Swaps two cells when both columns exist and hold the rows. 0 or a code.
int ExchangeCells(int32_t sheet, int32_t column, int32_t row, int32_t toSheet, int32_t toColumn, int32_t toRow);
// CopyCell over columns 1..n, the same number on both sides. 0 or a code.
int CopyRowAcross(int32_t sheet, int32_t row, int32_t toSheet, int32_t toRow, int32_t n);
