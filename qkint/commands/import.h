// IMPORT and what its readers share: the command's options, the file types,
// the record buffer, the reader's own result sheet and the frame in which
// every reader writes its records to that sheet's columns a block at a
// time. ImportDataFile and the text readers are exported (qkint.h).
#pragma once

#include <cstdint>
#include <string>

#include "builtins/toolbox.h"

struct ColumnList;

inline constexpr int kImportFailed = -350;

// The file-type words; the index is the file type.
inline constexpr const char* kImportFileTypes[] = {"ASCII", "FASCII", "LOTUS",  "DBASE",    "EXCEL",
                                                   "GAUSS", "PARADOX", "QUATTRO", "SAS",     "SPSS",
                                                   "STATA", "SYSTAT",  "OLDLOTUS", "KORVEL", nullptr};
inline constexpr int kImportAscii = 0;
inline constexpr int kImportFascii = 1;
inline constexpr int kImportOldLotus = 12;

// The command's text at its script position: 0 when it cannot be split, 1
// when an error was reported while it was read, else ImportDataFile's result.
int16_t ImportCommand(const char* text, int line, int column);
// The column of the IMPORT command running, where the translated reader
// reports what stops it before it reads; -1 outside one.
int ImportCommandColumn();
// The data-translation library's code of a file type, -1 for the types that
// have a reader of their own and for indexes past the table.
int ImportTypeToTranslatorCode(int index);
// A column value of the command: a leading number above 0 (at most 32767),
// else one or two spreadsheet letters ("A" 1 ... "IV" 256), which set
// *lettersUsed; 0 for an empty text, -294 for anything else.
int ParseImportColumn(const char* text, int* lettersUsed);
// A date written YYYYMMDD: 0 with its parts, or -1 for fewer than 8 digits
// or a part above 2099, 12 or 31.
int ParseDateYYYYMMDD(const char* text, int* year, int* month, int* day);

// The record buffer of the type letters' records ('F' one word, any other
// letter 8): the words at which each field starts, the record's words, how
// many records fit and the buffer's bytes. It holds the rows (16384 bytes
// when rows is not positive), at most 64512 bytes, but always one record;
// 2048 bytes are kept free while it is found, and a buffer that cannot be
// had shrinks by 1024 bytes a try. Null with status 75 for no letters or
// more than maxFields of them; null and the status as it was when memory
// is short.
uint32_t* AllocImportBuffer(const char* types, int32_t* offsets, int32_t maxFields, int32_t rows,
                            int32_t* recordUnits, int32_t* records, uint32_t* bytes, int* status);

// The reader's sheet: the named one emptied (made when it does not exist) or
// a new unnamed one, with a column for each 'F' and 'S' letter of the types
// from the start column's entry on (every entry when typesCoverAll is false),
// initialLength values long (1 when it is below 0), named from the name text
// (split at the name separators, default blank, comma and tab; runs of them
// count as one unless merge is false). The letters of the columns made, a
// text the caller frees (UtlFree); null with the status set when the sheet
// cannot be had or the text cannot be made. A status set later still gives
// the text.
char* MakeImportDataSheet(const char* sheetName, bool haveNames, bool namesCoverAll, bool typesCoverAll,
                          int32_t fieldCount, int32_t initialLength, int32_t startColumn, int32_t endColumn,
                          const char* nameText, const char* nameSeparators, const ColumnTypeList* types, int* sheet,
                          int* status, bool merge = true);

// The common reading frame: the sheet's columns to fill, the record buffer
// and the next row to write.
struct ImportFrame {
  int32_t columns = 0;
  int32_t* offsets = nullptr;
  ColumnList* list = nullptr;
  uint32_t* records = nullptr;
  int32_t recordUnits = 0;
  int32_t perBuffer = 0;  // records the buffer holds
  uint32_t bytes = 0;
  int32_t nextRow = 1;
  bool grow = false;  // lengthen columns too short for the rows written
};
// 0, or the status (75 no columns to fill, 20046).
int OpenImportFrame(ImportFrame* frame, int sheet, const char* typeText, int32_t rows);
// Writes the first count records of the buffer from the next row on; 0, or
// -1 after a reported failure.
int WriteImportRecords(ImportFrame* frame, int32_t count);
void CloseImportFrame(ImportFrame* frame);

// A reader's pending status, reported at its end with the message text at
// the current line (-1 and 0 report nothing).
void ReportReaderStatus(int status);
// The reader's sheet name or the path, as the messages that follow show it.
void SetReaderMessageText(const char* text);

// An old-format worksheet (OLDLOTUS): the result sheet's number, or -1 when
// it stopped before making it.
int ImportLotusFile(const char* path, const char* sheetName, int32_t nameRow, int16_t startColumn, int16_t endColumn,
                    int16_t startRow, int16_t endRow, int16_t preview, char* buffer, uint16_t size);
// Other programs' files through the data-translation library: the result
// sheet's number, or -1 when it stopped before making it.
int ImportTranslatedFile(int code, const char* path, const char* sheetName, int32_t nameRow, int16_t startColumn,
                         int16_t endColumn, int32_t startRow, int32_t endRow, int16_t preview, char* buffer,
                         uint16_t size);

// The worksheet column letters ('f' number, 's' text, 'd' date) as column
// types: 'd' gives three float columns (year, month, day).
ColumnTypeList* LotusTypesToColumnTypes(const char* letters);
// Whether the list holds an entry for every letter (three for a date): a
// range too wide for one record does not.
bool CoversLotusTypes(const ColumnTypeList* types, const char* letters);
// "A,B,...,Z,AA,..." for count columns.
std::string MakeLetterColumnNames(int32_t count);
