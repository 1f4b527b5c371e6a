// PRINTDS and EXPORTDS: columns and rows of a data sheet written to a text
// file, as fixed-width columns under a line of names (PRINTDS) or as
// delimited fields (EXPORTDS). The writer itself, WriteDataSheetText, is
// declared in qkint.h.
#pragma once

#include <cstddef>
#include <cstdint>

struct ColumnRefList;
struct ColRowRangeList;

// Room for one cell's text: a formatted number, or a quoted 31-byte text,
// justified to any column width.
inline constexpr int kCellTextSize = 320;

// PRINTDS ('P') or EXPORTDS ('E') of the text that starts at the script
// line and column. 1, or 0 when the command failed (every reason reported).
int PrintExportCommand(const char* text, int line, int column, char mode);

// WriteDataSheetText with its messages reported at the script line and
// column given (the command's) rather than at the current line.
int WriteDataSheetTextAt(const ColumnRefList* columns, ColRowRangeList* rows, const char* fileName,
                         int32_t lineLength, bool names, const char* delimiter, bool quotes, char mode, int line,
                         int column);

// One cell as the writer puts it out, into out (kCellTextSize bytes): a
// float formatted by its column's format, a text (quoted when quotes is
// set); with a delimiter (not null) the text as it is, without one justified
// to the column's width. A row past the column's end gives "" or the width
// in blanks. *width gets the field's width: in characters when justified,
// the text's length in bytes with a delimiter. 0, or the data system's code
// with "" in out.
int FormatCellText(int32_t sheet, int32_t column, int32_t row, const char* delimiter, char* out, int* width,
                   bool quotes, char mode);

// The text padded to width characters into out: 'L' blanks after it, 'R'
// before it, 'C' half the room before it and the rest after it; any other
// letter leaves out untouched. A text as wide or wider is copied as it is.
// out holds the wider of the two and a NUL.
void JustifyText(char justification, int width, char* out, const char* text);

// Characters of UTF-8 text: continuation bytes do not count.
int CountTextCharacters(const char* text, size_t bytes);
