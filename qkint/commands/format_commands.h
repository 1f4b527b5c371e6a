// The column format and insert commands: FORMATCOL sets listed columns'
// display formats, absolutely, relatively or to a width that fits their
// values; DEFAULTFORMATDS sets the default format of sheets or of the data
// system; INSERTCOL puts a new column in at a position and MODIFYCOLSPECS
// changes an existing one's name, description and format.
#pragma once

#include <cstdint>

// FORMATCOL ('F') and DEFAULTFORMATDS ('D') of the text that starts at the
// script line and column. 1, or 0 when the command failed (every reason
// reported).
int FormatColumnCommand(const char* text, int line, int column, char letter);
// INSERTCOL ('I') and MODIFYCOLSPECS ('M'), the same way.
int InsertModifyColumnCommand(const char* text, int line, int column, char letter);

// The width in characters that shows every value of the column with the
// precision and format type, and its name: 12 for a column that does not
// exist. Callers keep it within the widths a format allows.
int ColumnDisplayWidth(int32_t sheet, int32_t column, int precision, char formatType);
