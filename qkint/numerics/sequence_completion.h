// Completion of a sequence {count, from, to, step} whose one member holding
// the Auto marker is computed from the others.
#pragma once

#include <cstdint>

#include "qknum.h"

// A 4 x 1 or 1 x 4 matrix; 1, or 0 with the code: 75 wrong shape, 341 count
// below 2, 342 step 0, 343 from equal to to, 344 step of the wrong sign, 345
// not exactly one Auto member.
int CompleteSequenceSpec(FLOATMAT* sequence, int16_t* code);
