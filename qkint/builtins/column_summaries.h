// MIN, MAX, SUM, MEAN and VAR of a float column (the handlers are in
// opcode_handlers.h), over its valid values (not the missing pattern).
// MIN and MAX of a column with no valid value give 3.36998e38 and
// -3.36998e38; MEAN of none and VAR of fewer than two give missing. The
// sums are taken in double precision and the result rounded to a float.
#pragma once
