// Sorting one column in place by its own values.
#pragma once

struct COL;

// The order text holds one letter per key: "d" sorts descending, any other
// letter ascending. Texts compare without regard to ASCII case; equal ones
// keep their order. Text columns only, for now: 0, 75 for another column,
// 20046 when memory is short.
int SortCOL(COL* column, const char* order);
