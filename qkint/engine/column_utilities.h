// Small column services of the commands: names and labels, new named
// columns, scans of a column's values, dropping listed columns, and writing
// one row across a sheet.
#pragma once

#include <cstdint>
#include <string>

#include "qkdsys.h"

// The part after the first backslash, or the whole text.
const char* ColumnPartOfName(const char* text);
// A new column of the type named name at the end of the sheet: its number,
// or -1 with *error (63, 70, 55 for the name, or the data system's code).
int NewNamedColumn(int32_t sheet, const char* name, char type, int* error);
// 1 at the first value that is not a finite number, 0 when there is none,
// -1 after 75 for a block that cannot be read.
int COLHasMissing(const COL* column);
// 1 when every value is above 0 (a missing value is not), 0 at the first
// that is not, -1 after 75.
int COLAllPositive(const COL* column);
// Deletes the listed columns, the highest-numbered first so that deleting
// renumbers none still to come; a user break stops with 20273.
void DropColumnsInList(ColumnRefList* list);
// The same for the columns no script variable holds.
void DropUnboundColumnsInList(ColumnRefList* list);
// "sheet\name" of a column (its number when it has no name); 0 after
// reporting the data system's code.
int GetColumnLabel(int32_t sheet, int32_t column, std::string* label);
// The text with the sheet's name and a backslash before it, unless it holds
// a backslash after its first character; at most 40 bytes.
void JoinSheetAndColumnText(std::string* out, int32_t sheet, const char* text);
// Row row of columns 1 to count: letters is one type letter for all columns
// or one per column; F takes the next 4-byte float of values, S the next
// 32-byte text. 1, or 0 after 177 "WriteArrayToRow".
int WriteArrayToRow(int32_t sheet, int32_t row, int32_t count, const char* letters, const void* values);
// Reports 195 with the label of every listed column that is not a float
// column; 1 when any was.
int CheckFloatCOLs(const ColumnRefList* list);
// The byte-order hook of the worksheet reader: values are in host order.
int16_t ShortFromFile(int16_t value);
