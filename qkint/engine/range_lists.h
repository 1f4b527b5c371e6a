// Row ranges of a parsed row specification (the record and the exported
// operations are in qkint.h): how they are made, counted, stepped through,
// and inserted or deleted.
#pragma once

#include <cstdint>

#include "qkint.h"

struct COLLIST;

// The ranges of the row items. END alone is the sheet's last row (the row
// after it with append) when existingRows is set, else the end (-1, -1). A
// range start without its end is the single row. A list without items is
// 228 and null; a negative sheet (-5) or no memory (20046) is reported at the
// current line and column with the last text kept, and gives null.
ColRowRangeList* MakeColRowRangeList(const COLLIST* list, int append, int existingRows);

// The rows the ranges cover, |last - first| + 1 each; 0 without ranges.
int32_t CountRowsInRanges(const ColRowRangeList* list);
// Steps *row one row on in the list's current range (toward its last row
// forwards, its first backwards), or to the start of the next range when it
// is at the end of this one; *sheet gets that range's sheet. 1, or 0 with
// nothing changed after the end of the walk's final range. The caller sets
// current, backwards and the starting row.
int NextRowInRanges(ColRowRangeList* list, int32_t* row, int16_t* sheet);
// Inserts ('I') |last - first| + 1 rows before each range's lower row, or
// deletes ('D') the ranges' rows, in every column of the range's sheet.
// Each sheet's ranges are done from the highest lower row down, so rows not
// yet done keep their numbers; for 'D' overlapping ranges are merged first.
// A break (20273) or a data-system code ends the work, reported at the
// current line; what was done stays done. 1, or 0 after a message.
int InsertDeleteRowRanges(const ColRowRangeList* list, char mode);
