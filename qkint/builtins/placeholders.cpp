// Commands of the interpreter's own word table that have no function here:
// each only announces its call on the debugger output, reads nothing and
// leaves its arguments to the statement's CLEAR_STACK.
#include <cstdint>

#include "engine/opcode_handlers.h"
#include "qkutl.h"

int16_t fn_CURRENTGRAPHc() {
  UtlDebugOutput("\n\rCalled Dummy: fn_CURRENTGRAPHc");
  return 1;
}

int16_t fn_LOADSCREENSHOWc() {
  UtlDebugOutput("\n\rCalled Dummy: fn_LOADSCREENSHOWc");
  return 1;
}

int16_t fn_PRINTSCREENSHOWc() {
  UtlDebugOutput("\n\rCalled Dummy: fn_PRINTSCREENSHOWc");
  return 1;
}
