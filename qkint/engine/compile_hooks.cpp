/*
 * Writes a source line number into the unit being compiled, as an opcode and a 16-bit operand.
 */
#include "engine/compile_hooks.h"

#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"

void EmitLineNumber(InterpContext* context, int line) {
  CodeUnit* unit = CompilingUnit(context);
  if (!unit || !unit->code || CompileStopped(context)) return;
  // A failed opcode push leaves no stray operand.
  if (PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::LINE_NUMBER)))
    PushCodeINDEX(unit->code, static_cast<uint16_t>(line));
}
