// RENAMEDS gives a data sheet a new name; SAVEDS writes a data sheet to a
// data-sheet file and LOADDS reads one back into a sheet of that name,
// whose contents it replaces only once the whole file has been read.
#pragma once

// RENAMEDS of the text ("oldname = S newname = T") that starts at the
// script line and column. 0, or 1 when anything failed (reported).
int RenameDataSheetCommand(const char* text, int line, int column);

// SAVEDS ('S') or LOADDS ('L') of the text ("data1 datasheet = S"): the
// file NAME.QVD in the project data directory (LOADDS also tries NAME.DSF).
// 1, or 0 when the command failed (every reason reported).
int LoadSaveDataSheetCommand(const char* text, int line, int column, char mode);

// The sheet of that name saved to the path: DsSaveSheetFile's result, or
// the look-up's negative code.
int SaveDataSheetFile(const char* sheetName, const char* path, int reserved);
