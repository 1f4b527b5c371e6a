// The scalar opcodes the executor computes without a handler.
#pragma once

// Replaces the opcode's operands on the current frame's argument stack by
// its result. Only opcodes marked INLINE come here.
void RunInlineOpcode(int opcode);
