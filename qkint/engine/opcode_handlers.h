// Declarations of the opcode handlers that opcodes.inc names.
#pragma once

#include <cstdint>

// Assignment with an untyped side: 2 destination, 1 source.
int16_t fn_ASSIGNUU();
// String assignment: 2 destination, 1 source.
int16_t fn_ASSIGNss();
