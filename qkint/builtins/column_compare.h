// The comparisons and the logical operators with a float column operand
// (their handlers are in opcode_handlers.h): each row of the new float
// column is 1.0 where the relation holds and 0.0 where it does not.
//
// The missing value is below every number and equal to itself; any other
// NaN (the Auto and Data patterns, a NaN from outside) compares exactly as
// the missing value does. In AND and OR a value is true when it is neither
// 0.0 nor a NaN.
#pragma once

// a >= b: 1.0 when b is missing, else 0.0 when a is missing, else a >= b.
float CompareGE(float a, float b);
// a > b: 0.0 when a is missing, else 1.0 when b is missing, else a > b.
float CompareGT(float a, float b);
// Both missing are equal, one missing is unequal, else a == b.
float CompareEQ(float a, float b);
