// The scalar opcodes the executor computes without a handler.
#pragma once

// Replaces the opcode's operands on the current frame's argument stack by
// its result. Only opcodes marked INLINE come here.
void RunInlineOpcode(int opcode);

#include "engine/call_sites.h"

// The same for operands read already as plain scalars, one routine per
// opcode (null for those not INLINE): refs[n] is argument n (1 the top) of
// the frame, the frame's and its unit's tables are used in place. An
// operand whose cell is null is read the long way.
PlainRunner PlainInlineForm(int opcode);

// The argument an INLINE opcode stores into (2 for the assignments, 1 for
// the increments and decrements); 0 for none.
uint32_t InlineStoreOperand(int opcode);
