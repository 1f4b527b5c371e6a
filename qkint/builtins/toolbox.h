// The small tools the built-ins, the data-file readers and the numerics
// share: the columns of a call's arguments as a list, the readers' lists of
// column types, data-sheet file names and paths, and the beep.
#pragma once

#include <cstdint>
#include <string>

struct ColumnList;

// A new list of the columns of arguments 1..n of the current built-in call,
// in that order, taken for reading. Null after 158 (a missing or empty
// column, with the argument's text) or 20046; the list is freed then.
ColumnList* COLArgsToColumnList(int32_t n);

// One type letter ('F' float, 'S' string, '*' skipped) and one field width
// (0: free) per output column of a data-file reader.
struct ColumnTypeList {
  int16_t capacity;
  int16_t count;  // 0 when made
  char* types;
  int16_t* widths;
};
// Capacity n + 10, or 2 when that is not a positive 16-bit number; null
// after 20046.
ColumnTypeList* NewColumnTypeList(int32_t n);
void FreeColumnTypeList(ColumnTypeList* list);  // null ignored

// The file-name part of a path without its extension: "/" and "\" both
// separate, a leading drive "X:" goes, the extension starts at the last "."
// of the file part.
std::string GetBaseFileName(const std::string& path);
// The sheet name and full path of a data-sheet file from a sheet name, a
// file name or both (null or empty: not given). With no sheet name the file's
// base name is the sheet's. Sheet names must have the data system's form
// (451) and at most 8 characters (450); neither name given is 75 "no graph
// name specified". A failure puts the message text in the message prefix,
// reports it at the current line and column and gives 0. Otherwise the
// result of ProjBuildPath for the file name (the sheet name when none was
// given) in the directory with the default extension.
int BuildDataSheetPath(const char* sheetName, const char* fileName, const char* directory,
                       const char* defaultExtension, std::string* name, std::string* path);

// The standard beep; tone and duration are not used, and nothing waits.
void SoundTone(int16_t tone, double seconds);
