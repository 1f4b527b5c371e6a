// The data sheets a run works on: the context's current sheet and the
// script-local sheets that open scopes get.
#pragma once

#include <cstdint>

struct CodeUnit;

// For each binding of an open scope without a sheet: a sheet in the
// context's data set (scope 0, by the binding's name) or an unnamed one in
// the second data set; "_LTEMP" sheets become current. 1, or -1 with the
// data system's code reported.
int CreateScopeDataSheets(CodeUnit* unit);
// Removes the sheets of the bindings of scope id and deeper; 1, or -1.
int RemoveScopeDataSheets(CodeUnit* unit, int16_t id);
// The context's current sheet (FetchCurrentDataSheet).
int GetCurrentDataSheet();
