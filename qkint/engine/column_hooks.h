// What column lists need of the script's column variables, which are not
// built yet. Until they are, no parameter of a running unit names a column,
// so a name is looked up in its sheet alone.
#pragma once

#include <cstdint>

struct CodeUnit;

// The sheet and column a name without a sheet text stands for while the
// unit runs: a column parameter's column, else the column of that name in
// the sheet. 1 when the column exists, else 0 with *column -1.
int ResolveScriptColumnName(CodeUnit* unit, int16_t sheet, const char* name, int16_t* outSheet, int16_t* column);
