// The user-function table: one keyed table of the utility library holding
// every user function of every context, keyed by (name, parameter letters).
#pragma once

#include <cstdint>
#include <vector>

struct CodeUnit;

inline constexpr int kUserFunctionTableSize = 23;

// The table's callbacks. Keys are UserFunctionKeys (a CodeUnit is one).
// Names compare under the current name compare, then, unless namesOnly,
// the parameter letters byte by byte; 0 first before second, 1 equal, 2 after.
const void* UserFunctionKeyOf(const void* entry);
int CompareUserFunctionKeys(const void* first, const void* second, bool namesOnly);

// The functions of that name in the current context's table, in key order;
// 1, or 0 with a table error reported.
int FindUserFunction(const char* name, std::vector<CodeUnit*>* found);
int CountUserFunctions(const char* name);
