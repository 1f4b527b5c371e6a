// PRINT's forms for columns, and PRINTCOL: columns of data sheets by
// number, name or column specification.
#pragma once

#include <cstdint>

// Prints argument 1, a float column ('F': each value in 16 places with 7
// significant digits, "M" for a missing one) or a string column ('S': each
// text), one value a line, and removes it. 1, or 0 when the column is
// missing or empty (158) or a block cannot be read (75).
int PrintColumnArg(char type);

// "\nSHEET\\COLUMN = \n", the values as PRINT prints them, then "\n". The
// column's length; 0 when the column holds no values; -1 when its name
// cannot be read (reported at the current line).
int32_t PrintSheetColumn(int16_t sheet, int16_t column);
