// The name family of the removal commands: a command text naming data
// sheets (datasheet = name, {names} or one bare word), worked through by
// letter. OpenDS and CreateDS ("O") and CurrentDS ("U") run while their
// statement compiles and append their instructions to the unit being
// compiled.
#pragma once

// The letters of the commands built so far.
inline constexpr char kOpenDataSheets = 'O';
inline constexpr char kCurrentDataSheet = 'U';

// Reads the command text that starts at the line and column; 1, or 0 when
// the text failed (messages reported) or an instruction could not be
// appended.
int DataSheetRemovalCommand(const char* text, int line, int column, char letter);
