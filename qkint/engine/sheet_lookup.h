// Data sheets named in command texts: found among the script's data-sheet
// variables and the data set, or loaded from a data-sheet file of that name.
#pragma once

#include <string>

// Look-up flags.
inline constexpr int kLookUpDataSet = 0x1;
inline constexpr int kLookUpVariables = 0x2;

// A name that begins with two backslashes loses them; names are cut to
// 259 bytes.
std::string StripDoubleBackslash(const char* name);
// The sheet of that name, or a negative code (-9 not found, -5 no context
// or a name of 260 bytes or more).
int LookUpDataSheet(const char* name, int flags);
int FindDataSheetByName(const char* name);  // both flags
// The sheet of that name, else the one loaded from NAME.QVD or NAME.DSF in
// the current directory or the data directory (it becomes current). -9 when
// there is none of them, -24 for a file that exists and cannot be read, or
// the data system's code.
int FindOrLoadDataSheet(const char* name);
int FindOrLoadDataSheetEx(const char* name, int useVariables);
int LoadDataSheetFromDirs(const char* name, const char* extension);
// Loads the data-sheet file at path as a new sheet of that name, made
// current. With replace, a sheet of that name takes the file's contents and
// keeps its number; a path that cannot be opened is -24 (not reported), a
// failed read is reported with the path and gives -9 with the sheet as it
// was. Callers pass mode -1.
int LoadDataSheetFile(const char* name, const char* path, int replace, int mode);
// A new sheet of that name made current; its number or the negative code.
int CreateCurrentDataSheet(const char* name);
