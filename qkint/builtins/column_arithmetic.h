// The arithmetic operators with a float column operand (their handlers are
// in opcode_handlers.h), their helpers, and the column sums and differences
// that other built-ins call.
#pragma once

#include <cstdint>

struct COL;

// a / b when b compares unequal to 0; when b is 0 of either sign or is
// unordered (missing, any NaN): message 10265 at the current line and the
// missing value. The quotient is not yet stored (see StoredCell).
float SafeDivide(float a, float b);

// 0! to 34!, the factorials below the largest float.
extern const double FactorialTable[35];
// n! rounded to a float for n from 0 to 34; otherwise message 10258 (n < 0)
// or 10259 (n > 34) at the current line and the missing value.
float Factorial(int32_t n);

// The remainder of the rounded values of a MOD: both rounded half away from
// zero, then the remainder truncated toward zero with the dividend's sign,
// exact whatever their size, and +0 for a zero remainder. Missing when an
// operand is missing or not finite, or the divisor rounds to 0.
float RemainderOfFloats(float dividend, float divisor);
float RemainderByLong(float dividend, int32_t divisor);
float RemainderOfLong(int32_t dividend, float divisor);

// a - b and a + b of two float columns of one length through the operators'
// handlers, run on the current call frame: *out is the result column, held
// by a temporary of the running unit, and the argument stack is left as it
// was. 0, or 550 when a column cannot be pushed or the operator failed (it
// has reported why); *out is then null.
int SubtractCOLs(COL* a, COL* b, COL** out);
int AddCOLs(COL* a, COL* b, COL** out);
// a := a × b, row by row, in a's own blocks (a copy that shares them keeps
// its values). 0, or 550 after the walk's message (157 lengths differ, 75,
// 20273).
int MultiplyCOLsInPlace(COL* a, COL* b);
