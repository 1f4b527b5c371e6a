// Result columns of the statistics commands: each is named from the column
// it describes and a fixed suffix (y_COEFS, y_UP950) and written into a data
// sheet, replacing the values of a column of that name in place.
//
// Writers take a column number: 0 or below finds the column of the name or
// makes a new one, and the number written is handed back. Codes are set only
// on failure; kCodeReported means the failure's message has been shown.
#pragma once

#include <cstdint>

#include "qkdsys.h"
#include "qknum.h"

struct ColumnRefList;

// A result name holds at most 31 characters; name buffers hold 33 bytes.
inline constexpr int kResultNameSize = 33;
// A failure whose message has been reported already.
inline constexpr int16_t kCodeReported = -1;

// Reports a code (unless it was reported already) with an empty text.
void ReportStatisticsCode(int16_t code, int line, int column);

// The column's name, or "_N" of its number when it has none; 0 or the data
// system's code.
int16_t ColumnNameOrNumber(int32_t sheet, int32_t column, char* buffer);
// The number of the sheet's column of that name, whose values the write
// that follows replaces; otherwise a new column of the type and name (a name
// that reads as a number: 55). -1 with the code on failure.
int32_t ResultColumnByName(int32_t sheet, const char* name, char type, int16_t* code);

// The name from base, each blank and '^' made '_', then n values (floats, or
// 32-byte texts for 'S') written as that column. Column number or -1.
int32_t WriteFloatsAsResultColumn(int32_t sheet, int16_t* column, char type, char* base, const char* suffix,
                                  const void* values, int32_t n, int16_t* code);
// The same named after the referenced sheet column.
int32_t WriteFloatsForColumn(int32_t refSheet, int32_t refColumn, int32_t sheet, int16_t* column, char type,
                             char* base, const char* suffix, const void* values, int32_t n, int16_t* code);
// Column c (from 1) of the matrix as floats.
int32_t WriteMatrixColumnAsResult(int32_t sheet, int16_t* column, char* base, const char* suffix,
                                  const DoubleMatrix* matrix, int32_t c, int16_t* code);
// Moves *held into the sheet under the name (blanks and carets kept): the
// sheet takes the holder's use and *held is cleared. Column number or -1.
int32_t StoreResultColumn(int32_t sheet, int16_t* column, char* base, const char* suffix, COL** held,
                          int16_t* code);
// A text column of the n texts, found by name or made and named (name null:
// column as given), shown right-justified in the width as characters. 1, or
// 0 after its message.
int WriteLabelColumn(const char* const* texts, int32_t n, int16_t* column, const char* name, int32_t sheet,
                     int width);
// The texts as a result column of that name. Column number or -1.
int32_t WriteTextsAsNamedColumn(int32_t sheet, int16_t* column, const char* name, const char (*texts)[32],
                                int32_t n, int16_t* code);
// "CONSTANT" when hasConstant, then the name of each listed column (all but
// the last when skipLast; "@Xi" for an item that is no sheet column).
int32_t WriteVariableNamesColumn(const ColumnRefList* list, int32_t sheet, int16_t* column, const char* name,
                                 bool skipLast, bool hasConstant, int16_t* code);
// "CONSTANT" when hasConstant, then x, x^^2 .. x^^order of the first item.
int32_t WritePolyTermNamesColumn(const ColumnRefList* list, int32_t sheet, int32_t order, int16_t* column,
                                 bool hasConstant, const char* name, int16_t* code);
// The twelve labels of RegressionResult::summary, width 25. 1 or 0.
int WriteRegressionSummaryLabels(const char* name, int32_t sheet);
// One name_CORR column per variable of the matrix. With a names column (a
// regression's term names) its copy, less CONSTANT and with the dependent's
// name added, names the variables; without, "_VARIABLES" is written from the
// list first.
void WriteCorrelationColumns(const DoubleMatrix* matrix, int32_t sheet, const ColumnRefList* list,
                             int16_t namesColumn, const char* dependentName, bool hasConstant, int16_t* code);
