// Column and row specifications of command texts: names, numbers, END, ALL,
// name patterns, sheet\column, \\sheet\column, ranges and "*name"
// indirection, parsed into a COLLIST and resolved to the data system's list
// of (sheet, column) references. The numbers in comments are the export
// ordinals.
#pragma once

#include <cstdint>
#include <string>

#include "qkdsys.h"

// A parsed specification: five parallel arrays, item i the i-th element of
// each. The texts are the list's own copies.
struct COLLIST {
  int32_t capacity;
  int32_t count;
  int16_t* sheets;     // -2 not yet known; a negative look-up code when not found
  char** sheetTexts;   // as written, or null
  int32_t* numbers;    // column or row number, -1 none
  int8_t* kinds;
  char** texts;        // the column or row text
};

// Item kinds.
enum : int8_t {
  kItemUnparsed = -99,
  kItemName = 1,             // an existing column's name
  kItemNameMissing = -1,
  kItemNumber = 2,           // a column (or row) number of an existing column
  kItemNumberMissing = -2,
  kItemRangeStart = 3,       // by an existing name; also left on ALL or a pattern
  kItemRangeEnd = 4,
  kItemNameStartMissing = -3,
  kItemNameEndMissing = -4,
  kItemNumberStart = 6,
  kItemNumberStartMissing = -6,
  kItemNumberEnd = 7,
  kItemNumberEndMissing = -7,
  kItemEndRangeEnd = 9,      // END ending a range
  kItemEndRangeStart = 10,   // END starting a range
  kItemEnd = 11,
  kItemAll = 12,
  kItemPattern = 14,
};
inline constexpr int16_t kSheetNotKnown = -2;

// Modes of the builders: what happens to a column that does not exist.
enum ColumnListMode : int {
  kColumnsMayBeMade = 0,   // ranges extend the sheet; with create, names are made
  kColumnsSkipMissing = 1,
  kColumnsMissingIsError = 2,
  kColumnsReportMissing = 3,
};

// ---------------------------------------------------------------- lists
COLLIST* NewCOLLIST(int32_t capacity);  // null after 20046 (no position)
int ResizeCOLLIST(COLLIST* list, int32_t capacity);  // 0, or 1 after 20046
// Appends copies of the texts (either may be null); 0, or 20046.
int AddCOLLISTItem(COLLIST* list, int16_t sheet, const char* sheetText, int32_t number, int8_t kind,
                   const char* text);
// 0; 1 past the count, 2 when full. Writing at the count extends the list.
int SetCOLLISTItem(COLLIST* list, int32_t index, int16_t sheet, const char* sheetText, int32_t number, int8_t kind,
                   const char* text);
// Appends copies of the source's items; 0, 20046, or 75 for a null list.
int AppendCOLLIST(COLLIST* destination, const COLLIST* source);
void DeleteCOLLIST(COLLIST* list);  // 27; null accepted

// ---------------------------------------------------------------- parsing
// The raw items of a specification at a script position: one per item,
// two for a range (kinds 3 and 4). Null with *error 1 when scanning fails
// or an item is refused; a bad range text is 50 and scanning goes on.
COLLIST* ScanColRowList(const char* text, int line, int column, int* error);

// How a token splits at "..": not a range, a range (left and right side,
// blanks around them dropped), or a bad range text (a single period, or two
// pairs of periods).
enum class RangeSplit { kNone, kRange, kBad };
RangeSplit SplitRangeText(const char* token, std::string* left, std::string* right);

// One item: column, \column, sheet\column or \\sheet\column, its column
// text's "*name" indirection resolved. Null after 120 (or 75 for a chain
// that does not end) with *error set.
COLLIST* ParseSheetColumnSpec(const char* text, int line, int column, int* error);

// A column specification resolved against its sheets (sheet texts, else
// the default sheet). Messages of items are reported at the position when
// report is set; a positive one sets *error, and the last is in *message.
// Null only for an empty text (194) or when nothing could be scanned.
COLLIST* ParseColList(const char* text, int line, int column, int* error, int16_t sheet, bool report,
                      int* message);
COLLIST* ParseColListReport(const char* text, int line, int column, int* error, int16_t sheet);
// 73. A row specification: numbers, END and ALL and their ranges; messages
// always reported. An empty text is 228.
COLLIST* ParseRowList(const char* text, int line, int column, int* error, int16_t sheet);

// One column of a specification.
struct ColumnItem {
  int16_t sheet = -1;
  int16_t column = -1;
  int16_t kind = 5;  // 1 existing name, 2 name not found, 3 existing number, 4 number not yet existing, 5 other, 6 END
  std::string text;  // as given
};
int ParseSingleColumn(ColumnItem* item, const char* text, int16_t sheet, int line, int column);
// One row: kind 2 a number, 11 END, 5 anything else (124).
struct RowItem {
  int16_t sheet = -1;
  int32_t row = -1;
  int16_t kind = 5;
};
void ParseSingleRow(RowItem* item, int16_t sheet, const char* text, int line, int column);

// ---------------------------------------------------------------- building
// 30. The (sheet, column) references of a parsed list in the mode; create
// makes END the next new column, ALL column 1, and lets missing names be
// made. An error stops the walk and is in *error, or is reported (at the
// current position) and cleared when report is set; the references added
// so far are returned either way. Null when the list cannot be made.
ColumnRefList* BuildColumnList(const COLLIST* list, int mode, bool create, bool report, int* error);
ColumnRefList* BuildExistingColumnList(const COLLIST* list, int mode, bool create);  // 31
// 28. Columns first..last (downwards when last is below first). Mode 0 makes
// the sheet hold last columns; the others add existing columns only. 1, or
// 0 after reporting that the sheet cannot be extended.
int AddColRangeToList(int32_t sheet, int mode, int32_t first, int32_t last, ColumnRefList* list);
int AddMatchingColsToList(int32_t sheet, const char* pattern, ColumnRefList* list);  // 29; 1
// 1 when the whole name matches: * any run, ? one character, the rest as it
// is (case counts).
int MatchColNamePattern(const char* pattern, const char* name);

// 35. ParseColList and BuildColumnList; with the empty check a null or
// empty text gives null without a message.
ColumnRefList* ColumnListFromSpec(const char* text, int line, int column, int mode, bool create, bool emptyCheck,
                                  int16_t sheet, bool report, int* error);
// 33. The same with the empty check, the error discarded.
ColumnRefList* ColumnListFromString(const char* text, int line, int column, int mode, bool create, int16_t sheet,
                                    bool report);
// 32. Columns of the named sheet (made current) or of the current sheet,
// mode 3, at the current position. 194 for an empty text.
ColumnRefList* ColumnListOfSheet(const char* sheetName, const char* text, bool report, int* error);
