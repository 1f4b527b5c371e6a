// The text built-ins UPPERCASE, LOWERCASE, STOF, FTOS and REPLACE on text
// columns (their handlers are in opcode_handlers.h), and the conversions
// between texts and numbers they use. Neither conversion depends on the
// process locale.
#pragma once

#include <cstddef>
#include <cstdint>

// A number written in decimal: optional leading white space, an optional
// sign, digits with an optional point (one digit at least), an optional
// exponent with digits, and nothing after. Anything else ("inf", "nan",
// hexadecimal, a decimal comma, trailing blanks) gives the missing value; a
// number beyond the float range gives an infinity of its sign.
float ParseFLOATText(const char* text);
// The value in fixed notation with the count of decimals (six when the
// count is negative), as "%.*f" writes it in the C locale; the missing value
// gives the empty text. At most size - 1 bytes and a NUL are written; the
// length written is returned.
size_t FormatFLOAT(float value, int32_t decimals, char* out, size_t size);
