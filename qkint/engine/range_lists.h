// Row ranges of a parsed row specification: per range a data sheet, a first
// and a last row (a descending range has last below first). The numbers in
// comments are the export ordinals.
#pragma once

#include <cstdint>

struct COLLIST;

struct ColRowRangeList {
  int32_t capacity;
  int32_t count;
  int32_t current;    // the range a walk is in
  int32_t backwards;  // non-zero: walks go from the last range to the first
  int16_t* sheets;
  int32_t* firstRows;
  int32_t* lastRows;  // -1: the end, where END alone gives it without existing rows
};

// 74. Capacity n, 2 when n < 1; null after 20046.
ColRowRangeList* NewColRowRangeList(int32_t n);
void FreeColRowRangeList(ColRowRangeList* list);  // 75; null accepted
// 76. Capacity n (1 when n <= 0), the count cut to it; 1, or 0 after 20046.
int ResizeColRowRangeList(ColRowRangeList* list, int32_t n);
// 77. One entry is always kept spare. 1, or 0 when the list cannot grow.
int AddColRowRange(ColRowRangeList* list, int16_t sheet, int32_t first, int32_t last);
// The ranges of the row items. END alone is the sheet's last row (the row
// after it with append) when existingRows is set, else the end (-1, -1). A
// list without items is 228 and null; a failure later returns the ranges
// made so far.
ColRowRangeList* MakeColRowRangeList(const COLLIST* list, int append, int existingRows);
// 78. MakeColRowRangeList with existing rows.
ColRowRangeList* ColRowRangeListFromCOLLIST(const COLLIST* list, int append);
