// The operators on texts and text columns (their handlers are in
// opcode_handlers.h): comparisons, joins with + and +=, and the bracket
// forms of text columns.
//
// Texts compare byte by byte as unsigned codes up to the NUL, so case counts
// and every byte above 127 sorts after ASCII. A text stored into a cell,
// joined into one or appended to one keeps at most 31 bytes, cut on a UTF-8
// character boundary; a join of two scalar texts keeps the whole text. A
// scalar operand of a column form is first cut as a cell is.
#pragma once

#include <cstdint>

#include "qkdsys.h"

// left followed by right in a new text (UtlAlloc; null texts read as
// empty); null after 20046.
char* ConcatStrings(const char* left, const char* right);
// The text into a 32-byte cell, cut and NUL-padded.
void CopyToSTRINGCell(char* cell, const char* text);
// Appends to the text of a cell, which then keeps at most 31 bytes.
void AppendToSTRINGCell(char* cell, const char* text);

// The data system's answer for element n of a text column (buffers of 32
// bytes); -7 is reported as 162 at the current line with n in the column
// place, -20032 as 20046.
int GetSTRINGElement(const COL* column, int32_t n, char* text);
int SetSTRINGElement(COL* column, int32_t n, const char* text);
int UpdateSTRINGElement(COL* column, int32_t n, const char* text, char* result, DsStringUpdate update);
