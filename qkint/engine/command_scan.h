// Command texts as their handlers read them: the token matrix of the
// scanner, tokens taken out as strings with quotes removed and "*name"
// indirection resolved, and token positions mapped back to script lines
// and columns for messages. The numbers in comments are the export ordinals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A matrix of text pointers into a text somebody else owns. Freeing it
// frees the header, the row table and the cells, never the text. A scanner
// result has two columns: cell 0 the token's first character, cell 1 its
// last (inclusive; one before the first for an empty token).
struct CHARPMAT {
  int32_t rows;
  int32_t cols;
  const char*** row;   // row i points at cell i * cols
  const char** cells;
  const char* text;    // the scanned text's start, so a token's neighbours are read in bounds
};

// Null after 20046 (no position) when memory is short.
CHARPMAT* NewCHARPMAT(int32_t rows, int32_t cols);
// Keeps the cells of the rows that stay; new cells are null. Rows and cols
// below 1 count as 1. 0, or 1 after 20046.
int ResizeCHARPMAT(CHARPMAT* matrix, int32_t rows, int32_t cols);
void DELETECHARPMAT(CHARPMAT* matrix);  // 9; null accepted

// The character sets of one scan.
struct ScanSets {
  const char* separators;
  const char* openers;     // group openers; closers[i] closes openers[i]
  const char* closers;
  const char* standalone;  // become tokens of their own
  const char* kept;        // group delimiters that stay in the group's token
  char quote;              // 0, or the character whose runs are not split
};

// The sets in use.
inline constexpr ScanSets kLineSplitSets{"\n", "", "", "", "", 0};
inline constexpr ScanSets kBlockCommandSets{" ,=\n", "{(", "})", "={(", "", 0};
inline constexpr ScanSets kConvertCommandSets{" ,=\n", "{(\"", "})\"", "={(", "", 0};
inline constexpr ScanSets kColumnCommandSets{" ,=\n", "{\"", "}\"", "={", "", 0};
inline constexpr ScanSets kImportCommandSets{" ,=\n", "{\"", "}\"", "={\"", "", 0};
inline constexpr ScanSets kSubcommandTableSets{" ,=\n", "{(\"", "})\"", "={(", "\"", 0};
inline constexpr ScanSets kSpecificationSets{" ,\n\t", "", "", "", "", '"'};
inline constexpr ScanSets kSheetColumnPartSets{"\\", "\"", "\"", "\\", "", 0};

// Scanner errors and the messages that go with them.
inline constexpr int kScanNoMemory = -1;       // 20046, reported by the matrix itself
inline constexpr int kScanGroupMismatch = 1;   // 58
inline constexpr int kScanNotClosed = 2;       // 59
inline constexpr int kScanStrayCloser = 3;     // 60
inline constexpr int kScanNoToken = 4;         // 61

// 7. Splits the text into tokens: n rows and 2 columns, in text order. A
// matrix passed in is reused. step is the first capacity; growth doubles.
// Null on error, with the matrix passed in freed, the error code and the
// message number set (the message stays 0 for kScanNoMemory). Reports
// nothing itself.
CHARPMAT* SCANSTRING(CHARPMAT* matrix, const char* text, const ScanSets& sets, int32_t step, int* error,
                     int* message);
// The same, reporting the message with the scanned text at the position.
CHARPMAT* ScanStringReport(CHARPMAT* matrix, const char* text, const ScanSets& sets, int32_t step, int* error,
                           int line, int column);

// Errors of BASESUBSTR.
inline constexpr int kSubstrNoMemory = 1;
inline constexpr int kSubstrBadIndex = 2;
inline constexpr int kSubstrBadToken = 3;

// 8. Token i as a new text (UtlFree), escapes inside quotes decoded; null
// with the error set.
char* BASESUBSTR(int32_t i, const CHARPMAT* matrix, int* error);
// 81. Token i as a new text: a quoted token without its quotes, any other
// with indirection resolved (an error of it is reported with the token's
// text, no position, and sets *flag to 1). Null when BASESUBSTR fails.
char* GetScanToken(int32_t i, const CHARPMAT* matrix, int* flag);

// The character or control character a backslash escape stands for, as in
// string literals; a backslash before any other character stands for
// itself. *end gets the escape's last character. "\x" without a value
// other than 0 stands for x (message 49 with the escape's text when report
// is set).
int ReadTextEscape(const char* escape, const char** end, bool report);

// The most replacements a chain of "*name" indirections makes.
inline constexpr int kIndirectionDepth = 10;

// 80. The value of the script variable a "*name" text names, repeatedly,
// cut to size - 1 bytes; empty when nothing was resolved (no star, or a
// frame's unit that is not running). A name seen before in the chain, or
// more than kIndirectionDepth replacements, is error 75. 1, or -1 with the
// error set.
int ResolveIndirection(const char* text, std::string* value, size_t size, int* error);
// 14. Replaces the heap text by its resolved value (values of 259 bytes at
// most). 1, or -1 with the error set (45504 for no memory).
int TESTFORINDIRECTION(char** text, int* error);
// The sheet a heap text names after indirection, loaded from a file when it
// is not open; a negative code is also stored in *error.
int GetDataSheetByName(char** text, int* error);

// 10. The column of a position in a text whose line-split matrix is lines:
// the first line counts from startColumn (none when it is below 0), later
// ones from 1. The line's index, blank lines counted, is added to *line. -1
// for a position before the first line.
int LINECOLVALUES(const CHARPMAT* lines, const char* position, const char* textStart, int startColumn, int* line);
