// The removal commands. The column family (DELETECOL, CLEARCOL, PACKCOL,
// REMOVECOL) acts on a column group of one sheet. The name family (REMOVEDS
// and DELETEDS, CLEARDS, DELETEFILE, REMOVEFUNCTION) acts on names given as
// datasheet = name, {names} or one bare word; its OpenDS and CreateDS ("O")
// and CurrentDS ("U") run while their statement compiles and append their
// instructions to the unit being compiled.
#pragma once

#include "qkdsys.h"

// The name family's letters.
inline constexpr char kOpenDataSheets = 'O';
inline constexpr char kCurrentDataSheet = 'U';
inline constexpr char kRemoveDataSheets = 'D';
inline constexpr char kClearDataSheets = 'C';
inline constexpr char kDeleteFiles = 'F';
inline constexpr char kRemoveFunctions = 'R';
// The column family's letters.
inline constexpr char kDeleteColumns = 'D';
inline constexpr char kClearColumns = 'C';
inline constexpr char kPackColumns = 'P';
inline constexpr char kRemoveColumns = 'R';

// Reads the command text that starts at the line and column; 1, or 0 when
// the text failed (messages reported) or an instruction could not be
// appended.
int DataSheetRemovalCommand(const char* text, int line, int column, char letter);

// The column family at the script line and column: 1, or 0 after a message.
int ColumnRemovalCommand(const char* text, int line, int column, char letter);
// Drops every row in which any listed column holds a missing value (rows
// past the shortest listed column count as missing). 1, or 0 after 195
// (a text column), 199 (no rows), 45504 or 75, with the message prefix.
int PackColumns(const ColumnRefList* refs);
