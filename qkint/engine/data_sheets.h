// The data sheets a run works on: the context's current sheet and the
// script-local sheets of data-sheet variables that open scopes get.
#pragma once

#include <cstdint>

struct CodeUnit;

// ---------------------------------------------------------------- bindings
// A unit binds its data-sheet variables at compile time, each with the scope
// it belongs to and sheet -1; the sheets are made when the scope is open at
// the start of a run or is entered, and removed when it is left. Scope 0's
// are sheets of the main data set named after the variable and outlive the
// run; nested scopes' are unnamed sheets of the second data set.

// Binds a data-sheet variable in the scope. The data system checks the name;
// with emit the unit's code makes the sheet current where the declaration
// runs. A name bound twice in one scope is accepted, except under strict
// type checking (-12). 1, or 0 after a message.
int AddSheetBinding(CodeUnit* unit, const char* name, int16_t scope, bool emit);
// A nested scope that declares a variable gets its "_LTEMP" binding, the
// sheet that holds the scope's column variables. 1, or 0 after a message.
int EnsureScopeTempBinding(CodeUnit* unit, int16_t scope);
// The binding of the name in the scope: 1 with its index and sheet. A
// scope-0 binding whose sheet was removed does not count; the index of the
// last match is handed out all the same. 0 when none counts.
int FindSheetBinding(const CodeUnit* unit, int16_t scope, const char* name, int* binding, int* sheet);
// The same over the unit's open scopes, innermost first: 1 with the index,
// sheet and scope; else 0 with binding -1 and sheet -5.
int FindSheetBindingInScopes(const CodeUnit* unit, const char* name, int* binding, int* sheet, int* scope);
// The sheet of the running unit's data-sheet variable of that name: -1 while
// it is not made, -5 when no unit runs or none has the name. Gives 0.
int FindColumnVariable(const char* name, int* sheet);
// 1 when the sheet is valid for the unit: one above 8191 must be the sheet of
// a binding of an open scope (out: that binding and its scope), one up to
// 8191 must exist (out: binding -1, scope 0). Else 0.
int FindScopedDataSheet(const CodeUnit* unit, int32_t sheet, int* binding, int* scope);
// The binding of an open scope that holds the sheet, or -1.
int SheetBindingOf(const CodeUnit* unit, int32_t sheet);
// The scope's "_LTEMP" sheet. Without a binding in that scope one is made in
// scope 1 with a sheet of the second data set at once. 1 with the sheet (-1
// while a binding's sheet is not made), or 0 after a message.
int GetLocalTempSheet(CodeUnit* unit, int16_t* sheet, int16_t scope);
// Marks every binding's sheet as not made.
void ForgetSheetBindings(CodeUnit* unit);

// For each binding of an open scope without a sheet: a sheet in the
// context's data set (scope 0, by the binding's name; a sheet of that name
// that already exists is taken) or an unnamed one in the second data set;
// "_LTEMP" sheets become current. 1, or -1 with the data system's code
// reported.
int CreateScopeDataSheets(CodeUnit* unit);
// Removes the sheets of the bindings of scope id and deeper; 1, or -1.
int RemoveScopeDataSheets(CodeUnit* unit, int16_t id);

// ---------------------------------------------------------------- current sheet
// The context's current sheet (FetchCurrentDataSheet).
int GetCurrentDataSheet();
