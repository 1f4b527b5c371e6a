// What the lexer needs from the compiler.
#pragma once

#include "engine/variables.h"

struct CodeUnit;
struct InterpContext;

// Appends LINE_NUMBER and the line to the code of the unit being compiled.
void EmitLineNumber(InterpContext* context, int line);
