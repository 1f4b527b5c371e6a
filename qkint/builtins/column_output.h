// PRINT's forms for columns.
#pragma once

// Prints argument 1, a float column ('F': each value in 16 places with 7
// significant digits, "M" for a missing one) or a string column ('S': each
// text), one value a line, and removes it. 1, or 0 when the column is
// missing or empty (158) or a block cannot be read (75).
int PrintColumnArg(char type);
