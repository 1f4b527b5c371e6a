// What the lexer needs from code emission and from the variable look-ups.
// Until those exist, these stand in: nothing is emitted and nothing is found.
#pragma once

struct CodeUnit;
struct InterpContext;
struct Token;
struct VariableRecord;

// Appends LINE_NUMBER and the line to the code of the unit being compiled.
void EmitLineNumber(InterpContext* context, int line);

// Binds an identifier or column-reference token to a variable of the unit
// visible in its open scopes: 1 bound (token flag 0x08, index, scope, type
// letter), 0 none, -1 for another kind of token.
int FindUnitVariable(CodeUnit* unit, Token* token);

// Offset in the global pool of the live global scalar of that name, or -1.
int FindGlobalScalar(const char* name);

// The script-local data sheet of that name in the unit's open scopes,
// innermost first: 1 with its binding index, sheet number and scope, else 0
// with binding -1 and sheet -5.
int FindSheetBindingInScopes(CodeUnit* unit, const char* name, int* binding, int* sheet, int* scope);

// The name of a variable, global or named operand record, or null.
const char* GetOperandName(CodeUnit* unit, const VariableRecord* record);
