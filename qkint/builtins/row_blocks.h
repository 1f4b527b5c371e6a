// Blocks of rows moved between columns and a word buffer, and whole columns
// between sheets and arrays (WriteArrayToCol is in qkint.h).
//
// In the buffer the values of one column sit at the words base, base +
// stride, base + 2 x stride, ...: a float or long in one word, a text in a
// 32-byte cell of 8 words (so buffers with text columns use strides of at
// least 8). Texts are cut to 31 bytes on a character boundary both ways.
#pragma once

#include <cstdint>

#include "qkdsys.h"

inline constexpr int kCopyToColumn = 1;
inline constexpr int kCopyFromColumn = 2;

// Copies up to *count rows from *first toward *last (1-based; last below
// first is a descending range, whose rows go to the buffer from the higher
// one down) to or from the column. The range is cut at the column's end; an
// ascending range longer than the count, or a descending one, handles at most
// *count rows, and a shorter range lowers *count to its span (reading fills
// the slots asked for beyond it with the missing value of the column's type).
// Afterwards *first is the next row to handle and *last the last row handled
// (the higher row for a descending range); a first row past the end sets both
// to the column's length and copies nothing. 0; 75 with no message for no
// column, a row below 1 or a negative count; -1 after 75 "data corrupted".
int CopyCOLRowsStrided(uint32_t* buffer, COL* column, int32_t base, int32_t stride, int32_t* count,
                       int32_t* first, int32_t* last, int direction);

// The same rows of every column of the list, column i at bases[i], with one
// count for all (a count lowered by one column stays lowered for the next);
// the caller's first and last get the last column's results. 0, or -1 after
// 75 "data corrupted" (the columns already written stay written).
int WriteBlockToCOLs(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                     int32_t count, int32_t* first, int32_t* last);
// As WriteBlockToCOLs, lengthening each column that ends before the higher
// of first and last to that row first (-1 without a message when it cannot).
int WriteBlockToCOLsGrowing(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                            int32_t count, int32_t* first, int32_t* last);
// Reads the rows of every column of the list into the buffer, each column
// from the caller's count, first and last, which then get the last column's.
int ReadBlockFromCOLs(uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                      int32_t* count, int32_t* first, int32_t* last);

// Every value of the column into the array: 4 bytes each for 'F' and 'L',
// 32-byte cells for 'S'. A letter whose cell size is not the column's copies
// nothing. 1, or 0 when nothing was copied or the walk stopped (20273, 75).
int ReadCOLToArray(const COL* column, char type, void* array);
