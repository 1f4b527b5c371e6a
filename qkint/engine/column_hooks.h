// What column lists need of the script's column variables: a name in a
// command's column list may be a column parameter of the running unit.
#pragma once

#include <cstdint>

struct CodeUnit;

// The sheet and column a name without a sheet text stands for while the
// unit runs: a column of a script-local sheet (above 8191) first, then a
// column parameter's column, else the column of that name in the sheet. A
// parameter holding a column object stores it in the scope's local
// temporary sheet under its name and refers to it there afterwards. 1 when
// the column exists, else 0 with *column -1.
int ResolveScriptColumnName(CodeUnit* unit, int16_t sheet, const char* name, int16_t* outSheet, int16_t* column);
