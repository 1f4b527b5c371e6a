// Declarations of the opcode handlers that opcodes.inc names.
#pragma once

#include <cstdint>
