// IMPORT's own dBASE III reader: a range of a table's fields and records
// into a new data sheet, in the way of the other readers.
#pragma once

#include <cstdint>
#include <string>

#include "builtins/toolbox.h"

struct DBaseFile;

// The column types of fields first .. last (1-based; last 0 is the last
// field): 'C' a text column, 'N' and 'L' a float column, 'D' three float
// columns named with "_YR", "_MO" and "_DY"; other fields none. The names
// go into the name text, each quoted, joined by ",". Null with the status
// set (20046) when the list cannot be had.
ColumnTypeList* DBaseColumnTypes(const DBaseFile* file, std::string* nameText, int32_t fields, int* status);

// The table at the path into a new sheet (or the named one): fields holds
// the first field in its low half and the last in its high half (0 the
// last field); the records first .. last of the file (last 0 or past the
// count: the last one), those flagged deleted left out. The sheet's
// number, or -1 when it stopped before making it.
int ImportDBaseFile(const char* path, const char* sheetName, int32_t fields, int32_t firstRecord, int32_t lastRecord);
