// The user-function table: one keyed table of the utility library holding
// every user function of every context, keyed by (name, parameter letters).
#pragma once

#include <cstdint>
#include <vector>

struct CodeUnit;
struct UtlKeyedTable;

inline constexpr int kUserFunctionTableSize = 23;

// The table's callbacks. Keys are UserFunctionKeys (a CodeUnit is one).
// Names compare under the current name compare, then, unless namesOnly,
// the parameter letters byte by byte; 0 first before second, 1 equal, 2 after.
const void* UserFunctionKeyOf(const void* entry);
int CompareUserFunctionKeys(const void* first, const void* second, bool namesOnly);

// The table calls by name look in: the current context's, else the library's.
UtlKeyedTable* CurrentUserFunctionTable();

// The functions of that name in the current context's table, in key order;
// 1, or 0 with a table error reported.
int FindUserFunction(const char* name, std::vector<CodeUnit*>* found);
int CountUserFunctions(const char* name);

// A user function's unit is shared: the table, every call bound to it
// while compiling and every frame running a clone of it (which shares its
// code) hold a reference, so a unit that is replaced or removed lives on
// until the last of them lets it go.
void RetainUserFunction(CodeUnit* unit);
// Gives a reference back and clears the pointer; the last one frees the unit.
void ReleaseUserFunction(CodeUnit** unit);

// Stores the function under its key, replacing (releasing) another one of
// the same key; storing the same unit again changes nothing. 1 with its
// index, or 0 with the table's error reported.
int RegisterUserFunction(CodeUnit* function, uint32_t* index);
// Takes the function out of the table and gives back the table's
// reference; clears the pointer. 1, or 0 with the table's error reported.
int RemoveUserFunction(CodeUnit** function);
// The function of that name whose parameter letters equal the actual ones
// ("v" or empty for none), else the one MatchUserFunction picks. 1 when one
// is found.
int FindUserFunctionBySignature(const char* name, const char* actualTypes, CodeUnit** function);
// The function of that name whose letters the signature matcher chooses for
// the actual ones, a long standing for a float; 1 when one is found.
int MatchUserFunction(const char* name, const char* actualTypes, CodeUnit** function);
