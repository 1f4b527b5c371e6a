// Declarations of the opcode handlers that opcodes.inc names.
#pragma once

#include <cstdint>

// Assignment with an untyped side: 2 destination, 1 source.
int16_t fn_ASSIGNUU();
// String assignment: 2 destination, 1 source.
int16_t fn_ASSIGNss();
// Column assignment: 2 destination, 1 source column or scalar.
int16_t fn_ASSIGNFF();
int16_t fn_ASSIGNSS();
int16_t fn_ASSIGNFf();
int16_t fn_ASSIGNFl();
int16_t fn_ASSIGNSs();
// Bracket assignment with an untyped destination: 3 destination, 2 index,
// 1 value.
int16_t fn_BR_ASSIGNUUU();
// CURRENTDSNAME: the current data sheet's name, pushed as a string.
int16_t fn_CURRENTDSNAMEv();
