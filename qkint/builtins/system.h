// The interpreter's option directives and its listings of user functions
// and scalars. The directives get the rest of their line as a text of
// their own, which they may change.
#pragma once

#include <cstdint>

struct CodeUnit;

// The first word of the text is "on" or "off" (under the name compare in
// force); any other reports 73 "Command: NAME, Subcommand: WORD" and leaves
// the option. 1 when the option was set, else 0.
int SetCaseSenOption(char* text);       // the interpreter's and the data system's name compares
int SetConvertLTOFOption(char* text);   // integer literals read as floats
int SetIntegerDivideOption(char* text); // on: long / long gives a long
int SetLinesOption(char* text);         // LINE_NUMBER per line; off also makes the line -1

// The listing that the first of FUNC, DEB, GLOB, LOC and ALL found in the
// text (upper-cased, at most 127 characters) names; locals and globals
// when none is found.
void ShowCommand(const char* text);
// 1, or 0 when the user-function table cannot be walked (reported).
int ShowUserFunctions(bool showAddress);
void ShowUserFunction(const CodeUnit* unit, bool showAddress);

// A float in a field of the width: "%*.*G", or "M" right-aligned for the
// missing value.
void PrintFloatField(int width, int precision, float value);

// The listing of every named data sheet of the context's two data sets: with
// the current cell, or (the text's first word "vec") with each sheet's scope
// and each column's use count and address. 1.
int ShowDataSheets(char* text);
// One sheet's block; current is the current sheet, marked with "*".
void ShowDataSheet(int32_t sheet, int mode, int32_t current);

// The part of a text from the 1-based start to the inclusive end (0: the
// text's end), a start below 0 counting as 0; into a new text (UtlFree).
// 0, 554 for an end before the start, or 45504 when memory is short.
int CopySubstring(const char* text, int32_t start, int32_t end, char** part);
// The value of the environment variable of exactly that name, or null.
const char* FindEnvironmentValue(const char* name);
// The project directory that GETQUVAPATH's word names (its first word,
// compared without regard to case), or -1 for none.
int ProjectDirectoryOfWord(const char* word);
