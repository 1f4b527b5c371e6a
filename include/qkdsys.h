// The data system: two data sets of data sheets, sheets of typed columns, and
// columns whose values live in blocks of one fixed byte size, shared between
// copies until one side writes.
//
// Results: 0 for success, otherwise a message number of the utility library's
// catalogue (the data system's own codes are negative). Out-of-memory is
// returned (kDsOutOfMemory), never thrown.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- codes
inline constexpr int kDsOutOfMemory = -20032;
inline constexpr int kDsNoSuchSheet = -9;       // no sheet of that number or name
inline constexpr int kDsNoCurrentSheet = -5;
inline constexpr int kDsBadElement = -7;        // an element number outside 1 to the length
inline constexpr int kDsFileNotReadable = -24;  // cannot be opened, read or created
inline constexpr int kDsWriteFailed = -25;
inline constexpr int kDsNoSuchColumn = -13;     // also: a column the sheet refuses to store
inline constexpr int kDsBadArgument = -3;
inline constexpr int kDsInternal = 75;          // a bad handle or a null where a value is needed
inline constexpr int kDsBadColumnNumber = 57;
inline constexpr int kDsColumnNameTooLong = 63;
inline constexpr int kDsTypeMismatch = 97;      // a column with values of another type
inline constexpr int kDsBadRow = 100;
inline constexpr int kDsBadType = 177;
inline constexpr int kDsBadSheetName = 451;
inline constexpr int kDsSheetNameTooLong = 537;
inline constexpr int kDsSheetNameInUse = -20033;
inline constexpr int kDsNoFreeSheetNumber = -20034;
inline constexpr int kDsTooManyColumns = -20035;
inline constexpr int kDsNotASheetFile = -20036;
inline constexpr int kDsUnknownFileVersion = -20037;
inline constexpr int kDsFileCutShort = -20038;
inline constexpr int kDsFileDamaged = -20039;    // checksum or size mismatch
inline constexpr int kDsFileLengthBeyondEnd = -20040;
inline constexpr int kDsFileInvalid = -20041;

// ---------------------------------------------------------------- lifetime
// Use-counted; the last DsExit removes every sheet.
int DsInit();
void DsExit();

// The interpreter installs a callback that widens a 16-bit value to 32 bits.
using DsCallback = int32_t (*)(int16_t value);
DsCallback DsSetCallback(DsCallback callback);  // gives the previous one

// ---------------------------------------------------------------- names
// Column and sheet names hold at most 31 bytes. Every look-up by name goes
// through the name compare (strcmp-like result); the default folds A-Z to
// a-z and compares all other bytes unsigned, as they are.
inline constexpr int kDsNameSize = 32;
using DsNameCompareFn = int (*)(const char* first, const char* second);
int DsDefaultNameCompare(const char* first, const char* second);
DsNameCompareFn DsSetNameCompare(DsNameCompareFn compare);  // null: the default; gives the previous

// A decimal number of the whole text (blanks around it allowed), read
// independently of the locale; otherwise the missing value, a NaN with all
// 64 bits set that narrows to the missing float.
double DsParseNumber(const char* text);

// ---------------------------------------------------------------- columns
// 'F' columns hold 4-byte floats, 'S' columns 32-byte cells of at most 31
// bytes of UTF-8 text and a NUL (longer texts are cut on a character boundary).
inline constexpr int kDsTextCellSize = 32;

struct DsStore;
struct COL {
  int32_t length;     // values; changed only through the data system
  char type;          // 'F' or 'S'
  uint16_t useCount;  // holders: a data sheet or variable that keeps the column adds one
  DsStore* store;     // the data system's own
};

// New columns with one use, held by the caller, or null (bad length or type,
// or no memory). DsNewColumn's cells hold 0.0 or the empty text, DsNewVector's
// the missing value or the empty text.
COL* DsNewColumn(int32_t length, char type);
COL* DsNewVector(int32_t length, char type);
// The same with cells that hold whatever their memory held: for a caller
// that writes every cell before the column is read or handed on.
COL* DsNewUnfilledColumn(int32_t length, char type);
// Frees the column whatever its use count and clears the pointer.
void DsFreeColumn(COL** column);
// Drops one use (the column goes with its last) and clears the pointer.
void DsReleaseObject(COL** column);
// A new column with one use and the same length, type and values; the values
// are shared until either column is written, so the copy costs the same for
// any length. Null when memory is short.
COL* DsCopyColumn(const COL* column);
// A column of more than one use: the caller's use moves to a private copy
// that replaces *column. One use: nothing changes. 0, or kDsOutOfMemory with
// nothing changed. Callers pass mode 1.
int DsUnshareColumn(COL** column, int mode);
// New rows hold the missing value or the empty text. Callers pass mode 1.
int DsSetColumnLength(COL* column, int32_t length, int mode);
// A text column's rows: k < 0 deletes -k rows from the 1-based row on (as
// far as the column reaches), k > 0 inserts k rows holding text after the
// row (0: before the first). 0, kDsBadArgument (not a text column, k 0),
// kDsBadRow or kDsOutOfMemory with the column unchanged.
int DsEditTextRows(COL* column, int32_t row, int32_t k, const char* text);

// ---------------------------------------------------------------- blocks
// A block holds DsGetMaxBlockBytes() bytes of cells when full; every block but
// the last is full. For equal lengths two columns of one type have the same
// blocks, and float block b holds the rows of text blocks 8b to 8b+7. Full
// blocks that are freed are kept for new columns, up to 64 MB of them, until
// the last DsExit.
inline constexpr uint32_t kDsDefaultBlockBytes = 64512;  // 16128 floats, 2016 text cells
uint32_t DsGetMaxBlockBytes();
int32_t DsGetBlockCount(const COL* column);  // 0 when empty
int32_t DsGetBlockLength(const COL* column, int32_t block);  // 0 for a block that does not exist
// A pointer to the block's first cell for reading and writing (a block shared
// with a copy is made private first), or null for a bad block or no memory.
void* DsLockBlock(COL* column, int32_t block);
// The same for reading only: a shared block stays shared.
const void* DsLockBlockForReading(const COL* column, int32_t block);
void DsUnlockBlock(const COL* column, int32_t block);

// ---------------------------------------------------------------- rows by block
// Bytes of one cell of a type letter: 4 for 'F' and 'L', kDsTextCellSize for
// 'S', 0 for any other letter.
uint32_t DsElementSize(char type);
// Where the 1-based row lies among blocks of cells of elementSize bytes: the
// block index, the 0-based position in it and the cells a block holds. 0, or
// kDsBadArgument for a row below 1 or a size of 0.
int DsRowToBlock(int32_t row, uint32_t elementSize, int32_t* block, int32_t* position, int32_t* perBlock);

// ---------------------------------------------------------------- elements
// One element of a column by its number, 1 to the length: 0, kDsBadElement
// for any other number (a column is never lengthened here), kDsTypeMismatch
// for a column of the other type, kDsOutOfMemory when a shared block cannot
// be made private, kDsInternal for no column. A float NaN that is not the
// missing, Auto or Data pattern is stored as missing; a text is cut as a
// stored text is. Text buffers hold kDsTextCellSize bytes.
int DsGetVectorFloat(const COL* column, int32_t element, float* value);
int DsSetVectorFloat(COL* column, int32_t element, float value);
int DsGetVectorString(const COL* column, int32_t element, char* text);
int DsSetVectorString(COL* column, int32_t element, const char* text);
// The update changes the cell in place with the value; the new cell goes to
// result (null: not wanted). A text update gets a copy of the cell with
// room for kDsTextCellSize bytes of text and a NUL, and the text ("" for
// null); the cell then keeps what fits, as a stored text.
using DsFloatUpdate = void (*)(float* cell, float value);
using DsStringUpdate = void (*)(char* cell, const char* text);
int DsUpdateVectorFloat(COL* column, int32_t element, float value, float* result, DsFloatUpdate update);
int DsUpdateVectorString(COL* column, int32_t element, const char* text, char* result, DsStringUpdate update);

// ---------------------------------------------------------------- column edits
// Appends source's values after destination's last row (the two may be one
// column): 0, kDsInternal for no column, kDsTypeMismatch for columns of two
// types, kDsOutOfMemory (also for a length past 32 bits) with destination
// unchanged.
int DsConcatColumns(COL* destination, const COL* source);
// Shifts the cells from the 1-based row on and keeps the length: shift > 0
// inserts shift fill cells at the row (cells moved past the end are
// dropped); shift < 0 removes -shift cells from the row on (the later cells
// move up and the last rows take the fill). A shift of 0, or a row outside 1
// to the length, changes nothing. 0, kDsInternal, kDsTypeMismatch (a column
// of the other type) or kDsOutOfMemory with the column unchanged. A fill
// text is cut as a stored text; null stands for the empty text.
int DsShiftCells(COL* column, int32_t row, int32_t shift, float fill);
int DsShiftTextCells(COL* column, int32_t row, int32_t shift, const char* text);

// ---------------------------------------------------------------- data sets and sheets
// Kind 1 is the main data set (sheets 1-8191), kind 0 the second, invisible
// data set (sheets from 8192). Sheet names are unique in the main data set.
inline constexpr int kDsMainKind = 1;
inline constexpr int kDsSecondKind = 0;
inline constexpr int kDsFirstSecondSheet = 8192;
int DsOpenDataSet(int kind, uint16_t* dataSet);
int DsCloseDataSet(uint16_t dataSet);

// A new sheet (name null or empty: unnamed) becomes its data set's current
// sheet. Callers pass -1 as the last argument.
int DsNewDataSheet(uint16_t dataSet, const char* name, int16_t* sheet, int32_t reserved);
int DsRemoveDataSheet(int32_t sheet, int mode);  // 0, or kDsNoSuchSheet
// The sheet made or loaded last that still exists, else the lowest-numbered
// sheet; kDsNoCurrentSheet when the data set has none. Callers pass flag 1.
int DsGetCurrentDataSheet(uint16_t dataSet, int16_t* sheet, int flag);
int DsSheetExists(int32_t sheet);  // non-zero when it exists
int DsSheetNameByNumber(int32_t sheet, char* name);  // buffer of 40 bytes or more; "" when unnamed
int32_t DsFindSheetByName(uint16_t dataSet, const char* name);  // the sheet, or kDsNoSuchSheet
// 0 when the name can name a new sheet; data set 0 checks only its form.
int DsCheckSheetName(const char* name, uint16_t dataSet);
// The sheet takes the name, which no other sheet of the main data set may
// hold: 0, kDsNoSuchSheet, kDsBadSheetName, kDsSheetNameTooLong or
// kDsSheetNameInUse with the name as it was. Callers pass mode 1.
int DsRenameSheet(int32_t sheet, const char* name, int mode);
// Calls back for the data set's sheets in number order; a non-zero result of
// the callback ends the walk and is returned.
using DsSheetCallback = int (*)(int32_t sheet, void* data);
int DsForEachSheet(uint16_t dataSet, DsSheetCallback callback, void* data);

// ---------------------------------------------------------------- columns of sheets
// Columns are numbered from 1 to 32767. A sheet has a column count (its
// slots); a slot holds an existing column or none. An existing column may
// hold no values yet (DsGetColumn gives null).
COL* DsGetColumn(int32_t sheet, int32_t column);  // no new use
// The sheet takes a use of col before it drops its use of the column held
// there; the column's type becomes col's. On failure nothing changes.
int DsStoreColumn(int32_t sheet, int32_t column, COL* col);
int DsColumnExists(int32_t sheet, int32_t column);
// Each sheet keeps an index of its column names, so a look-up by name takes
// the same time for any number of columns. The index relies on the name
// compare finding names equal only when they agree with A-Z folded to a-z
// (the default and an exact compare both do).
int DsFindColumnByName(int32_t sheet, const char* name);  // number, 0 not found, or a negative code
int DsGetLastColumn(int32_t sheet, int16_t* column);      // 0; -1 when the sheet has no column
int32_t DsGetColumnCount(int32_t sheet);                  // slots, or a negative code
// Slots beyond the new count go with their columns.
int DsSetColumnCount(int32_t sheet, int32_t count);
int DsAppendColumn(int32_t sheet, char type);  // the new column's number, or a negative code
// Makes the column exist with the type. An existing column keeps its values
// when the type is its own and takes the new type when it holds none.
int DsCreateColumn(int32_t sheet, int32_t column, char type);
// The column stops existing; the columns after it keep their numbers.
int DsClearColumn(int32_t sheet, int32_t column);
// The column goes and the columns after it move one to the left.
int DsDeleteColumn(int32_t sheet, int32_t column);
// As DsClearColumn: the place holds no column and later columns keep their
// numbers.
int DsRemoveColumn(int32_t sheet, int32_t column);
int DsGetColumnName(int32_t sheet, int32_t column, char* name);  // kDsNameSize bytes; "" when unnamed
int DsSetColumnName(int32_t sheet, int32_t column, const char* name);  // null or "": unnamed
int DsGetColumnType(int32_t sheet, int32_t column, char* type);
// Row numbers start at 1; a row beyond the end lengthens the column. A column
// that other holders share is made private to the sheet first. A NaN that is
// not the missing, Auto or Data pattern is stored as missing.
int DsSetCellFloat(int32_t sheet, int32_t column, int32_t row, float value);
int DsSetCellString(int32_t sheet, int32_t column, int32_t row, const char* text);

// ---------------------------------------------------------------- whole rows and columns
// k > 0 inserts k rows before the 1-based row in every column of the sheet
// that holds that row (the new cells missing or empty); k < 0 deletes -k rows
// from the row on, as far as each column reaches. Every column changes or
// none does. 0, or kDsNoSuchSheet, kDsBadArgument (a row below 1, a length
// past 32 bits) or kDsOutOfMemory.
int DsInsertDeleteRows(int32_t sheet, int32_t row, int32_t k);
// col becomes the sheet's column (made to exist with col's type; a name it
// had stays) and the sheet takes over the caller's use of it; the values held
// there before lose the sheet's use. On failure nothing changes and the
// caller keeps its use: kDsNoSuchSheet, kDsBadColumnNumber, kDsTooManyColumns,
// kDsNoSuchColumn (no column given, or refused), kDsOutOfMemory.
int DsReplaceColumn(int32_t sheet, int32_t column, COL* col);
// Non-zero when the name has the form of a sheet name (DsCheckSheetName of
// data set 0: not empty and below kDsNameSize bytes).
int DsIsValidSheetName(const char* name);
// Inserts one empty row before (k = 1) or deletes (k = -1) each listed row,
// the rows numbered as they are now, in every column of the sheet that holds
// that row, in one pass over each column. The rows are 1-based and strictly
// ascending. Every column changes or none does. 0, or kDsNoSuchSheet,
// kDsBadArgument (rows out of order or below 1, another k, a length past 32
// bits) or kDsOutOfMemory.
int DsInsertDeleteRowList(int32_t sheet, const int32_t* rows, int32_t count, int32_t k);

// ---------------------------------------------------------------- display formats and the current cell
// How a column is shown. A new column takes its sheet's default format of
// its type, and a sheet's defaults start as the system's (DsGetDefaultFormat:
// floats R, 12, D, 2, texts L, 12, C, 0). A column read from a file without
// a format shows its sheet's default.
struct DsDisplayFormat {
  char type;           // 'F' or 'S': the column type the format is for
  char justification;  // 'R' right or 'L' left
  uint8_t width;
  char format;         // 'D' decimal, 'C' characters
  uint8_t precision;
};
// The sheet's default for float columns; 0, or kDsNoSuchSheet.
int DsGetSheetDefaultFormat(int32_t sheet, DsDisplayFormat* format);
int DsGetColumnFormat(int32_t sheet, int32_t column, DsDisplayFormat* format);
// Sets the width, justification letter, format letter and precision; 255
// (or -1) keeps a setting as it is. 0, kDsNoSuchSheet or kDsNoSuchColumn.
int DsSetColumnFormat(int32_t sheet, int32_t column, int width, int justification, int formatType, int precision);
// The column's description, cut to size - 1 bytes ("" when it has none).
int DsGetColumnDescription(int32_t sheet, int32_t column, char* text, uint32_t size);
// The sheet's current cell; (1, 1) for a new sheet.
int DsGetCurrentColumn(int32_t sheet, int16_t* column);
int DsGetCurrentRow(int32_t sheet, int32_t* row);
// The letter listings show for a column type: F for 'F', S for 'S', else the
// letter itself.
char DsTypeDisplayLetter(char type);
// Non-zero when the column exists and holds at least one row.
int DsColumnHasValues(int32_t sheet, int32_t column);
int32_t DsGetColumnLength(int32_t sheet, int32_t column);  // 0 without values

// ---------------------------------------------------------------- whole columns between places
// A place is a (sheet, column) pair. Names stay with places: a destination
// that has a name keeps it; an unnamed or new one takes the source's name
// unless another place of the destination sheet has it (then it stays
// unnamed). A destination place that does not exist is made; a source place
// that holds no column gives kDsNoSuchColumn. Copying a place onto itself,
// or moving it there, changes nothing.
// The destination gets a use of the source's column object with its type
// and display format; values are copied only when one side is written.
int DsCopyColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn);
// The copy, in which the source place's own name is no clash; then the
// column leaves the source place, which holds no column and loses its name
// only when the destination took it. No place moves.
int DsMoveColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn);
// Appends the source's values after the destination's last row (mode 1, the
// only one) and leaves names alone. A destination without values takes the
// source's type (and shares its values); columns of different types that
// both hold values give kDsTypeMismatch with nothing changed.
int DsAppendColumnValues(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int mode);

// ---------------------------------------------------------------- lists
// (sheet, column) references; DsAddColumnRef grows the list as needed.
struct ColumnRefList {
  int16_t capacity;
  int16_t count;
  int16_t* sheets;
  int16_t* columns;
};
ColumnRefList* DsNewColumnRefList(int32_t capacity);  // null when memory is short
int DsAddColumnRef(ColumnRefList* list, int32_t sheet, int32_t column);
void DsFreeColumnRefList(ColumnRefList* list);  // null accepted
// The references (sheet, 1) .. (sheet, count); null for a count below 0 or
// above 32767, or when memory is short.
ColumnRefList* DsRefsInSheet(int32_t sheet, int32_t count);
// Calls back for each reference of the list in order; a non-zero result of
// the callback ends the walk and is returned.
using DsColumnCallback = int (*)(int32_t sheet, int32_t column, void* data);
int DsForEachColumn(const ColumnRefList* list, DsColumnCallback callback, void* data);

// Column handles; the list holds no uses of its columns.
struct ColumnList {
  int16_t capacity;
  int16_t count;
  COL** columns;
};
ColumnList* DsNewColumnList(int32_t capacity);
int DsAppendToColumnList(ColumnList* list, COL* column);
void DsFreeColumnList(ColumnList** list);  // frees the list, not its columns
// The columns the references name, in order (null for a place holding no
// values); no uses are added. 0, kDsNoSuchSheet or kDsOutOfMemory with
// *list null.
int DsColumnListFromRefs(const ColumnRefList* refs, ColumnList** list);
// The length the list's columns share (null entries are passed over). Status
// 1 when they share a length above 0; 0 (length 0) when the list has no
// column, the length is 0 or the lengths differ; kDsBadArgument for no list.
int32_t DsGetCommonLength(const ColumnList* list, int* status);

// ---------------------------------------------------------------- result holders
// The columns a plot's computation gathers before it stores them. The holder
// keeps copies of its own (values shared until either side is written, each
// with one use), so growing one never changes the column it came from.
struct DsResultHolder {
  ColumnList* columns;
};
// A holder of copies of the list's columns, null entries passed over; an
// empty holder for a null list. Null when memory is short.
DsResultHolder* DsNewResultHolder(const ColumnList* list);
// Copies of the list's columns (null entries passed over) after the
// holder's own: 0, kDsInternal (no holder), or kDsOutOfMemory with the
// holder as it was. A holder's own list may be joined to it.
int DsJoinResultHolder(DsResultHolder* holder, const ColumnList* list);
// Drops the holder's uses of its columns, frees it and clears the pointer;
// null accepted.
void DsFreeResultHolder(DsResultHolder** holder);

// ---------------------------------------------------------------- display formats and import help
// The system's default display format of new columns of a type: floats
// R 12 D 2, texts L 12 C 0 (display formats are declared above). One column
// count goes with both (10 until set); the fixed-format reader takes it as
// the field count of a record it cannot measure.
// The default of the type ('F' unless it is 'S') and the column count; 0.
int DsGetDefaultFormat(char type, DsDisplayFormat* format, int16_t* columnCount);
// Sets the default of format.type (a setting of 255 stays as it is) and the
// column count (one below 1 stays); sheets made later start from it. 0, or
// kDsBadType for a type that is not 'F' or 'S'.
int DsSetDefaultFormat(const DsDisplayFormat& format, int16_t columnCount);
// A float as a column shows it, into size bytes, independently of the
// locale: the missing value is "." at any precision and type, infinities
// "Inf" and "-Inf". Format types: 'D' precision decimals (-1234.50); 'S'
// scientific with precision decimals (1.23E+03); '$' decimals after "$" and
// thousands commas (-$1,234.50); 'F' decimals and thousands commas,
// negatives in parentheses ((1,234.50)); 'M' the shorter of decimal and
// scientific with precision significant digits (0 counts as 1); 'C' and 255
// (as is) the same with 7 digits. 0, or kDsBadArgument (another type, a
// NaN that is not the missing value, or a text that does not fit) with ""
// written.
int DsFormatValue(float value, int precision, char formatType, char* buffer, uint32_t size);
// Drops the trailing run of missing values of a float column, of empty texts
// of a text column, by shortening it; the cells before the last value stay
// where they are, so the rows of a sheet's columns stay together. 0, or a
// code with the column as it was.
int DsTrimMissings(COL* column);
// The columns of the sheet's places 1..count in order (null for a place that
// holds none); null for no such sheet or no memory. Free with DsFreeColumnList.
ColumnList* DsGetSheetColumnList(int32_t sheet);
// The columns a reader fills: with n = 0, the 'F' and 'S' letters of types;
// otherwise n when it is 1 to 32767 (types then names the one letter), else 0.
int32_t DsCountImportColumns(int32_t sheet, const char* types, int32_t n);

// ---------------------------------------------------------------- rows of the block and row commands
// count > 0 inserts count new cells (missing or empty) before the 1-based
// row, a row past the end first lengthening the column to the row before;
// count < 0 deletes -count rows from the row on, as far as the column
// reaches. The length changes. 0, kDsInternal, kDsBadArgument (a length past
// 32 bits) or kDsOutOfMemory with the column as it was.
int DsShiftRows(COL* column, int32_t row, int32_t count);
// Rows first..last of source (cut at its end) over the destination's rows
// from *row on, lengthening it as needed; *row then follows the last row
// written. The two must be different columns of one type: 0, kDsInternal,
// kDsTypeMismatch, kDsBadArgument or kDsOutOfMemory (the length then as it
// was).
int DsCopyRowsInto(COL* destination, const COL* source, int32_t first, int32_t last, int32_t* row);
// The column made that long; new cells hold whatever their memory held, for
// a caller that writes them before the column is read or handed on. 0,
// kDsInternal or kDsOutOfMemory with the column as it was.
int DsSetColumnLengthUnfilled(COL* column, int32_t length);
// The block of a 1-based row and its 0-based position there: 0, kDsBadRow
// for a row outside 1 to the length, kDsInternal.
int DsLocateRow(const COL* column, int32_t row, int32_t* block, int32_t* position);
// The columns the references hold, in order (null for a place without
// values); null for no list or no memory. Free with DsFreeColumnList.
ColumnList* DsColumnsOfRefs(const ColumnRefList* refs);
// The name, unless another place of the sheet holds a column of that name
// (then nothing changes): 0 or DsSetColumnName's code.
int DsNameColumn(int32_t sheet, int32_t column, const char* name);
// How many columns, counted from 1, a row copy from sheet to toSheet covers:
// the source sheet's last column; 0 without columns, kDsNoSuchSheet.
int32_t DsRowCopyWidth(int32_t sheet, int32_t toSheet);
// The length of the sheet's longest column; 0 without columns, kDsNoSuchSheet.
int32_t DsGetSheetRowCount(int32_t sheet);
// The column keeps its name, type and format and holds no rows.
int DsClearColumnValues(int32_t sheet, int32_t column);  // 0, kDsNoSuchSheet, kDsNoSuchColumn
// Every column of the sheet goes; its name, number and defaults stay.
int DsClearDataSheet(int32_t sheet);  // 0, or kDsNoSuchSheet
// ---------------------------------------------------------------- formats, cells and places of the sheet commands
// In the format setters a setting of kDsKeepSetting (255) leaves that
// setting as it is (DsSetColumnFormat is declared with the display
// formats); format.type chooses the default ('S' texts, any other letter
// floats).
inline constexpr uint8_t kDsKeepSetting = 255;
int DsSetSheetDefaultFormat(int32_t sheet, const DsDisplayFormat& format);  // 0, or kDsNoSuchSheet
// Descriptions hold at most kDsDescriptionSize - 1 bytes (cut on a character
// boundary); null or "" removes it. Files do not keep them.
inline constexpr int kDsDescriptionSize = 64;
int DsSetColumnDescription(int32_t sheet, int32_t column, const char* text);
// 1 when every reference names an existing column, 0 for an empty list (or
// none), else kDsNoSuchColumn.
int DsCheckColumnRefs(const ColumnRefList* list);
// The length of the sheet's shortest (common rows) and longest (row count)
// existing column; a column without values counts 0. 0 for a sheet without
// columns, kDsNoSuchSheet.
int32_t DsGetSheetCommonRows(int32_t sheet);
// One cell by row (1 to the length), found without walking the blocks: 0,
// kDsNoSuchSheet, kDsNoSuchColumn, kDsTypeMismatch or kDsBadRow. A text
// buffer holds kDsTextCellSize bytes.
int DsGetFloatValue(int32_t sheet, int32_t column, int32_t row, float* value);
int DsGetTextValue(int32_t sheet, int32_t column, int32_t row, char* text);
// A place that holds no column goes in at column; the places from it move
// one to the right. 0, kDsNoSuchSheet, kDsBadColumnNumber, kDsTooManyColumns
// or kDsOutOfMemory.
int DsInsertEmptyColumn(int32_t sheet, int32_t column);
// n missing values after the last row of a float column, n empty texts
// after that of a text column (a column shared with others is made the
// sheet's own first). 0, kDsNoSuchSheet, kDsNoSuchColumn, kDsTypeMismatch,
// kDsBadArgument (n below 0 or a length past 32 bits) or kDsOutOfMemory.
int DsAppendMissing(int32_t sheet, int32_t column, int32_t n);
int DsAppendEmptyTexts(int32_t sheet, int32_t column, int32_t n);

// ---------------------------------------------------------------- data-sheet files
// The format is this library's own (see platform/qkdsys/sheet_file.cpp).
// Saving writes a temporary file beside the target and renames it over it, so
// a failed save leaves the old file as it was. A file that cannot be made,
// written or renamed gives kDsWriteFailed, and DsSaveErrorText then says why.
int DsSaveSheetFile(int32_t sheet, const char* path);
// The calling thread's last failed save: "PATH: REASON", with the system's
// reason; empty when that save succeeded or failed for another cause.
const char* DsSaveErrorText();
// Builds the whole sheet first; only then does it become a new sheet of the
// data set, or replace the contents of the main data set's sheet of that name
// (which keeps its number). name null or empty: the name saved in the file.
// Any failure changes nothing. Callers pass mode -1.
int DsLoadSheetFile(uint16_t dataSet, const char* name, int16_t* sheet, int32_t mode, const char* path);

// ---------------------------------------------------------------- row cursors
// A cursor walks the rows of one float vector, or of the float columns of a
// list side by side, a run of rows at a time: a run of n rows is n records
// of one float per column, in list order, copied bit for bit. It holds no
// use of its columns, which must outlive it and keep their lengths while it
// is open.
struct DsRowCursor;
// Positioned at row 1. Null with *status set: kDsInternal for no vector,
// list or column, kDsTypeMismatch for a column that is not 'F',
// kDsBadArgument for columns of different lengths, kDsOutOfMemory.
DsRowCursor* DsOpenRowCursor(COL* vector, int* status);
DsRowCursor* DsOpenListRowCursor(const ColumnList* list, int* status);
// 0, or kDsBadElement for a row outside 1 to the length + 1.
int DsSetCursorRow(DsRowCursor* cursor, int32_t row);
int32_t DsGetCursorRow(const DsRowCursor* cursor);
// n rows from the position on, which then moves past them: 0; kDsBadElement
// (nothing moved) when fewer than n rows are left or n is negative;
// kDsInternal when a block cannot be read, kDsOutOfMemory when a shared
// block cannot be made private (the rows before it are done).
int DsReadCursorRows(DsRowCursor* cursor, int32_t n, float* records);
int DsWriteCursorRows(DsRowCursor* cursor, int32_t n, const float* records);
void DsCloseRowCursor(DsRowCursor** cursor);  // clears the pointer; null accepted

// ---------------------------------------------------------------- test hooks
// Sets the block size (a multiple of 32 from 32 to kDsDefaultBlockBytes)
// while no column exists; 0, else kDsInternal.
int DsSetBlockBytes(uint32_t bytes);
// Bytes of memory the column's record, block table and blocks take.
uint64_t DsColumnStorageBytes(const COL* column);
// Block locks given and not yet unlocked (an unlock without its lock makes
// the count lower).
int64_t DsLockedBlockCount();
// Makes one call of the operation fail as if refused, after `after` more
// calls have succeeded: a block lock (for writing or for reading) gives
// null, a column store kDsNoSuchColumn with nothing changed; a whole-column
// copy or move, a new sheet, a row-list edit and a row shift give
// kDsOutOfMemory with nothing changed. A
// negative count disarms it.
enum class DsFault {
  kLockBlock,
  kStoreColumn,
  kCopyColumnTo,
  kMoveColumnTo,
  kNewDataSheet,
  kInsertDeleteRowList,
  kShiftRows,
};
void DsFailAfter(DsFault operation, int32_t after);
