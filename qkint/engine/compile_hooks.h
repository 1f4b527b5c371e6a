// What the lexer needs from the compiler and from the column scopes; the
// sheet look-up finds nothing until script-local data sheets are built.
#pragma once

#include "engine/variables.h"

struct CodeUnit;
struct InterpContext;

// Appends LINE_NUMBER and the line to the code of the unit being compiled.
void EmitLineNumber(InterpContext* context, int line);

// The script-local data sheet of that name in the unit's open scopes,
// innermost first: 1 with its binding index, sheet number and scope, else 0
// with binding -1 and sheet -5.
int FindSheetBindingInScopes(CodeUnit* unit, const char* name, int* binding, int* sheet, int* scope);
