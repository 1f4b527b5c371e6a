// Numeric built-ins of float columns (the handlers are in
// opcode_handlers.h): the mathematical functions, rounding, angles,
// missing-value substitution, running sums and differences, whole-column
// tests, the positions of non-zero values, lengths and columns of missing
// values. Two missing tests serve them: the exact one (the missing pattern)
// and the exponent one (all eight exponent bits set: any infinity or NaN).
#pragma once

#include <cstdint>

struct COL;

// The whole-column tests behind ALL and ANY. All: 1 when no value is 0
// (values with every exponent bit set count as true), 0 at the first 0.
// Any: 1 at the first value that is neither 0 nor of that kind, else 0. An
// empty column gives 1 and 0. -1 after 75 "data corrupted" for a block that
// cannot be read.
int AllOfCOL(const COL* column);
int AnyOfCOL(const COL* column);

// A rounded cell as CEIL, ROUND and TRUNC store it: a value of 2^23 or more
// in size (an integer already), an infinity or a NaN comes back as it is;
// any other value goes through a 32-bit integer, so that a value rounding to
// zero is +0.
float CeilCell(float value);
float RoundCell(float value);
float TruncCell(float value);
