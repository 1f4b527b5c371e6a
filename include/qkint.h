// The interpreter library's entry points for the host and the sibling
// libraries: start-up and shut-down, interpreter contexts, reserved words.
// The numbers in comments are the original export ordinals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CQkDeferredCall;
class CQkObject;
struct COL;
struct COLLIST;
struct CodeUnit;
struct InterpContext;

// Use-counted: the first QKINTINIT opens the utility library and the data
// system and binds the DDE library; the last QKINTEXIT closes them.
void QKINTINIT();  // ordinal 2
void QKINTEXIT();  // ordinal 3

// Contexts: 0 or an error code. The trailing arguments are ignored; outside
// callers may pass their own.
int AllocInterpContext(InterpContext** context);  // 57; zero, not yet initialised
int InitInterpContext(InterpContext* context, void* ignored = nullptr, int32_t unused = 0);  // 6
// Allocates and initialises; the pointer is null on failure.
int NewInterpContext(InterpContext** context, void* ignored = nullptr, int32_t unused = 0);  // 56
int ReleaseInterpContext(InterpContext* context, void* ignored = nullptr);  // 58
// Releases and frees; clears the pointer.
int DeleteInterpContext(InterpContext** context, void* ignored = nullptr);  // 59
void SetContextDebugState(InterpContext* context, uint32_t state);  // 60
uint32_t GetContextDebugState(const InterpContext* context);  // 61
// Frees the user-function and global scalar tables shared by all contexts.
void FreeInterpGlobals();  // 68

// Makes the context current (its line and column become the message
// position) and gives the previous one.
InterpContext* SetCurrentContext(InterpContext* context);  // 91

// 1 when the word is reserved in scripts (built-in function words included).
int ReservedWord(const char* name);  // 25

// ---------------------------------------------------------------- script texts
// Compiles a text in the context as a program that decides its result when
// it runs: 1 compiled without error (the program may hold no code), 0 not.
int CompileString(InterpContext* context, const char* text, CodeUnit** program);  // 62
// Compiles and runs a text in a context of its own: 1 when it ran to its
// end (also for a text that compiles to nothing), -1 otherwise and at once
// when a stop is pending. The name compares are as they were afterwards.
int INTERPSTRINGSYNCHRONOUS(const char* text);  // 5
// Posts a copy of the text to run later, from the deferred calls, in the
// context current then; the callback then gets its data and 1 or 0. 0 when
// posted or for no text, -1 when it could not be posted.
using InterpStringCallback = void (*)(void* data, int16_t success);
int INTERPSTRING(const char* text, InterpStringCallback callback, void* data, CQkObject* target,
                 intptr_t value);  // 4

// ---------------------------------------------------------------- script and history files
// Files are found (in the place given, else in the history folder with the
// default extension ".QVS"; a "*"/"?" pattern in the file name runs every
// match in name order), read whole and posted to run later, from the
// deferred calls, in the context current then. 1 when posted, 0 when not
// found or not readable (reported as a warning at the line and column),
// -1 when posting failed; for a pattern the results ORed.
using FileRunCallback = void (*)(intptr_t data, int16_t success);
// keep-output: the run writes to the output target current now. Output
// mode 1: also to the file named after the script with the extension OUT;
// 2: also to the file outputName. clearGlobals: the global scalars are
// removed when the run starts.
int16_t EXECUTESCRIPTFILE(const char* path, int16_t keepOutput, int16_t outputMode, const char* outputName,
                          int16_t clearGlobals, int16_t line, int16_t column);  // 11
// History runs: the callback gets its data and the success of each run. The
// deferred-call object may be null (one is made); the caption, when given
// with non-zero data, is shown as the run's progress.
int16_t PROCESSHISTORYFILE(const char* path, CQkDeferredCall* call, FileRunCallback callback, intptr_t data,
                           const char* caption);  // 12
// As PROCESSHISTORYFILE, and data 1 becomes 2 for the last file of the call.
int16_t COMMANDLINEPROCESSHISTORYFILE(const char* path, CQkDeferredCall* call, FileRunCallback callback,
                                      intptr_t data, const char* caption);  // 17
// The file whose code compiles or runs in the current context; "" when none.
const char* GetSourceFileName();

// What BuildSequenceScript reads: each call hands over the next text.
class CQkSequenceSource {
 public:
  virtual ~CQkSequenceSource() = default;
  virtual void NextText(const char** text) = 0;
};
// Writes the script that fills one or two sequence columns (optionally the
// two coordinates of a grid) from thirteen texts: first column name, count,
// start, end, step; pairing; second column's five; data-sheet name; an
// extra statement. 1; 0 with nothing written when a name is refused.
int BuildSequenceScript(std::string* output, CQkSequenceSource* source);  // 40

// ---------------------------------------------------------------- runs
// Fills the context's first frame for the program; 0, or -1 when the frame
// cannot be made (also for a program without code).
int PrepareProgram(InterpContext* context, CodeUnit* program);  // 88
// Runs the prepared program; 1 at its normal end, -1 otherwise.
int RunProgram(InterpContext* context, void* ignored = nullptr);  // 90
// Releases the context's frame chain (its first frame record stays).
void UnwindCallFrames(InterpContext* context);  // 89
// Removes the line and column providers; 0.
int ClearContextCallbacks();  // 92
// Frees a program the compiler made, with the context current meanwhile.
void FreeProgram(InterpContext* context, CodeUnit** program);  // 87

// The run state: a pending stop, the statement flag, the stop count.
int IsRunStopped();                    // 18
void SetStatementFlag(uint8_t flag);   // 19
uint8_t GetStatementFlag();            // 20
int16_t GetRunState();                 // 21
int GetRunStopCount();                 // 22
void SetRunState(int16_t state);
int ResetRunStop();  // clears the stop state; 0

// The current context's data sheet: 0 and made current when the sheet
// exists, else -5 with nothing changed.
int SetCurrentDataSheet(int32_t sheet);  // 23
// The current sheet, fetched from the data system when there is none;
// -5 (with the data system's code reported) when it has none either.
int FetchCurrentDataSheet();  // 24
// Copies every column of the source sheet, in order, into the destination
// from column 1 (where < 0), after its last column (0) or from column where;
// each destination takes its source's name unless another column there has
// it. 1 when every column was copied (also for a source without columns),
// else 0 after a message.
int COPYDS(int16_t source, int16_t destination, int16_t where);  // 15
// COPYDS into a new sheet of that name, in the invisible data set when
// invisible is not 0. 1 with the new sheet's number in *sheet; else 0 with
// *sheet -1 and no new sheet left.
int COPYTONEWDS(int16_t source, const char* name, int16_t invisible, int16_t where, int16_t* sheet);  // 16

// ---------------------------------------------------------------- blocks
struct ColumnRefList;
struct ColRowRangeList;

// The rows of the ranges of every existing source column copied into the
// sheet's columns startColumn, startColumn + 1, ... from the start row on
// (below 1: after each one's last row), inserting room unless overwrite is
// set; the sources are read as they stood before the first write. 1, or 0
// with every failure reported at the current line.
int CopyBlockRanges(const ColumnRefList* refs, ColRowRangeList* ranges, int16_t sheet, int16_t startColumn,
                    int32_t startRow, int16_t overwrite);  // 38
// Each selected row of the source columns becomes a destination column
// from startColumn on, one row per source column from the start row (below
// 1: after the longest of those columns). The ranges are normalised in
// place: a bound below 1 becomes the longest source length, reversed
// bounds are swapped, an end past it is cut there. Failures (179, 203,
// 20046, the data system's) are reported at the current line and write
// nothing.
void TransposeBlockData(const ColumnRefList* refs, ColRowRangeList* ranges, int16_t sheet, int16_t startColumn,
                        int32_t startRow, int16_t overwrite);  // 34
// Columns first..last of the sheet added to the list (last below 1 or past
// the sheet's last column: up to it). Mode 1 adds existing columns only
// (0 makes the sheet hold last columns). 1, or 0 after a report.
int AddColRangeToList(int32_t sheet, int mode, int32_t first, int32_t last, ColumnRefList* list);  // 28
// ---------------------------------------------------------------- unstacking
// UNSTACKCOL's text ("DataSheet = S, Column = g, to DataSheet = T, {1},
// Lengths = {5}") at the script line and column (-1, -1 for none): the
// column cut into blocks, each stored as a destination column. 0, or 1 when
// the command failed (warnings do not count); every failure is reported.
int UnstackColCommand(const char* text, int line, int column);  // 94
// The same from numbers, for callers that hold a column rather than names
// to paste: the source column cut into blocks of blockLength rows, stored
// from the destination column on (new columns go in there).
int UnstackColumnByNumber(int16_t sourceSheet, int16_t sourceColumn, int16_t destinationSheet,
                          int16_t destinationColumn, int32_t blockLength);

// ---------------------------------------------------------------- data files
// IMPORT's work: the file (its name taken in the project data directory)
// read by the reader of the file type into a sheet of the reader's own,
// whose columns are then copied into the named sheet (made, and made
// current, when it does not exist) from column 1 (target start column -1),
// after its last column (0) or from that column. With an empty sheet name
// the reader's sheet is the result. The target's number, or -1 after -350
// (failures are reported at the line and column given).
int16_t ImportDataFile(int16_t fileType, const char* fileName, const char* sheetName, int16_t targetStartColumn,
                       const char* columnNames, const char* format, int16_t startColumn, int16_t endColumn,
                       int32_t nameRow, int32_t startRow, int32_t endRow, const char* delimiters, int16_t preview,
                       int16_t merge, int16_t trim, int line, int column);  // 67
// Delimited text into a new sheet (sheet name null) or the named one, read
// through the work buffer: the sheet's number, or -9 when it stopped before
// making it. Name row 0 is none, -1 found from the file, -2 found with a
// single row taken as data; end column and end row 0 are the last.
int16_t ImportAsciiFile(const char* path, const char* sheetName, const char* columnNames, const char* format,
                        int16_t startColumn, int16_t endColumn, int32_t nameRow, int32_t startRow, int32_t endRow,
                        const char* delimiters, int16_t preview, char* buffer, uint16_t size,
                        int16_t merge);  // 36
// Fixed-format text, read through the context's import work buffer: the
// sheet's number, or -1 when it stopped before making it.
int16_t ImportFasciiFile(const char* path, const char* sheetName, const char* columnNames, const char* format,
                         int32_t startRow, int32_t endRow, int16_t endColumn, int16_t preview);  // 37

// ---------------------------------------------------------------- text output of data sheets
// The referenced columns (in list order) and the rows of the ranges (first
// to last row of each) written to the file: with names a line of column
// names first; with a delimiter every field followed by it, texts and names
// in double quotes when quotes is set; without one each field padded to its
// column's width and a row wrapped onto more lines where it would pass the
// line length. The columns' widths are checked first (233), so a refused
// write leaves an old file as it was. 0, or the message reported with the
// file name at the current line (175, 233, -24, -25, 209; a user break,
// 20273, with no position).
int WriteDataSheetText(const ColumnRefList* columns, ColRowRangeList* rows, const char* fileName, int32_t lineLength,
                       int16_t names, const char* delimiter, int16_t quotes, char mode);  // 82

// Results of handlers: a new temporary pushed onto the current frame's
// argument stack; 1, or 0 when a table cannot grow.
int PushCOLResult(char type, COL* column);  // 98; adds a use of the column
int PushFLOATResult(float value);           // 99
int PushLONGResult(int32_t value);          // 100
int PushSTRINGResult(const char* text);     // 101; copies the text

// ---------------------------------------------------------------- globals by name
// The script's global scalars of every context. Reading: 1 and the value
// when a global of the name has the type, else 0 with the out value as it was.
int GetGlobalSTRING(const char* name, std::string* value);  // 134
int GetGlobalLONG(const char* name, int32_t* value);        // 135
int GetGlobalFLOAT(const char* name, float* value);         // 136
// Setting creates the global when there is none; 0 for an empty name or a
// global of another type, which stays as it was.
int SetGlobalSTRING(const char* name, std::string value);  // 137
int SetGlobalLONG(const char* name, int32_t value);        // 138
int SetGlobalFLOAT(const char* name, float value);         // 139
int32_t ForwardUtlService(int32_t value);                  // 140
// The largest byte size work matrices are sized to.
uint32_t MaxBlockBYTES();

// ---------------------------------------------------------------- strings
// A copy from UtlAlloc, freed with UtlFree; null after 45504 at the current
// position when memory is short.
char* DupString(const char* text);  // 66
// Copies source into destination of n bytes (n at least 1), cut to n - 1.
void CopyStringBounded(size_t n, char* destination, const char* source);  // 64
// Appends text to the string in a buffer of n bytes, cut to n - 1 in all;
// the string is shorter than n.
void AppendStringBounded(size_t n, char* string, const char* text);  // 65

// ---------------------------------------------------------------- columns
// 55. A new float column in *result (null on failure) holding the column's
// values count times over: whole, one copy after another, for count > 0
// (0 counts as 1); each value -count times in turn for count < 0. 0, or the
// code: 20046 when a column cannot be made (or would pass 2^31 - 1 values),
// else the data system's.
int ReplicateCOL(COL** result, const COL* column, int32_t count);

// ---------------------------------------------------------------- row selections
// 13. A selection vector of the sheet (below 1: the current one) from a row
// list ("2, 4..6") or a row expression ("if (x > 1)", evaluated over the
// sheet): 1.0 where a row is selected, else 0.0. A vector given is filled
// (or ORed with the condition) and returned, and stays the caller's;
// without one a new column of n rows (or the condition's column) belongs to
// the caller. Null after a message (75 for no vector and n = 0, 76 for "if"
// without "("). The current sheet is the same afterwards.
COL* GENERATEROWEXPRSELVEC(int32_t n, COL* vector, int16_t sheet, const char* text);

// ---------------------------------------------------------------- row ranges
// Row ranges of a parsed row specification: per range a data sheet, a first
// and a last row (a descending range has last below first), rows from 1.
struct ColRowRangeList {
  int32_t capacity;
  int32_t count;
  int32_t current;    // the range a walk is in
  int32_t backwards;  // non-zero: walks go from the last range to the first
  int16_t* sheets;
  int32_t* firstRows;
  int32_t* lastRows;  // -1: the end, where END alone gives it without existing rows
};

// 74. Capacity n, 2 when n < 1; null after 20046.
ColRowRangeList* NewColRowRangeList(int32_t n);
void FreeColRowRangeList(ColRowRangeList* list);  // 75; null accepted
// 76. Capacity n (1 when n <= 0), the count cut to it; 1, or 0 after 20046.
int ResizeColRowRangeList(ColRowRangeList* list, int32_t n);
// 77. One entry is always kept spare. 1, or 0 when the list cannot grow.
int AddColRowRange(ColRowRangeList* list, int16_t sheet, int32_t first, int32_t last);
// 78. The ranges of a COLLIST of row items, END alone being the sheet's last
// row (the row after it with append); null after a message.
ColRowRangeList* ColRowRangeListFromCOLLIST(const COLLIST* list, int append);
// 79. A new column of the sheet from n values ('F' and 'L' 4 bytes each, 'S'
// 32-byte cells, whose texts are cut to 31 bytes on a character boundary);
// a column number of 0 or below becomes the one after the sheet's last and is
// written back. 1, or 0 after a message with the text "WriteArrayToCol"
// (-5 no such sheet, 20046, or the data system's refusal).
int WriteArrayToCol(int16_t sheet, int16_t* column, int32_t n, const void* values, char type);

// ---------------------------------------------------------------- graph sheets
// What UpdateGraphSheets hands on: a value and a text, both the caller's.
struct GraphUpdateRequest {
  int32_t value;
  const char* text;
  int16_t reserved;  // set to 0, not read
};
// 41. Tells the document of each graph sheet of the current document the
// value and the text (UpdateLinkedGraph); nothing for a null request, a
// value of 0 or a null text, or when there is no current document. 0.
int16_t UpdateGraphSheets(const GraphUpdateRequest* request, int16_t reserved);
