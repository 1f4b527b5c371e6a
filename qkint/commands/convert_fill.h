// CONVERT rewrites columns in place by one operator or built-in of its word
// table, with the "args" expressions as further arguments; FILLNUMCOL adds
// a sequence, missing values or random numbers to columns, or makes them.
// Both compile "args" in the running unit, pick the opcode whose signature
// fits each column and run its handler once per column.
#pragma once

#include <cstdint>

// 'C' CONVERT, 'F' FILLNUMCOL, of the text that starts at the script line
// and column. 1, or 0 when the command failed (every reason reported).
int ConvertFillCommand(const char* text, int line, int column, char letter);

// Runs the opcode's handler: 1, or 0 when it reported an error, whose stop
// is lifted so that the caller can go on with the next column.
int RunOpcodeChecked(int opcode);
// Stores the top argument, a column result, as the sheet's column (made
// with the result's type when it does not exist) and takes it off the
// stack: 0, or 75 (not a result), 158 (no column), -13 (refused).
int StoreResultAsColumn(uint32_t n, int32_t sheet, int32_t column);
