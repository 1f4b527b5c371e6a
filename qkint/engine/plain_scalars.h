// Plain scalars: a value record or a global holding f or l, which the
// executor's own steps read and write in place, and plain temporaries,
// which it appends and pushes in place while the tables have room. Every
// other operand, and a full table, takes the argument getters, the variable
// store and the result pushes, which do the same the long way.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/values.h"
#include "engine/variables.h"

// Left uninitialised where it is made: a step fills only the refs it reads.
struct ScalarRef {
  VariableRecord* record;
  void* cell;   // the 4 bytes of an f or l value; null otherwise
  char letter;  // what GetOpRefType gives for it
};
inline constexpr ScalarRef kNoScalarRef{nullptr, nullptr, kTypeUntyped};

// An f or l value held outside the tables: the 4 bytes of its cell and its letter.
struct PlainValue {
  uint32_t bits;
  char letter;
};

// A value or global record: its letter and, for f and l, its cell; true.
// Any other kind: false (its letter takes the long way).
inline bool ReadPlainScalar(VariableRecord* record, ScalarRef* ref) {
  ref->record = record;
  switch (VariableKind(*record)) {
    case kVarValue:
      ref->letter = record->type;
      ref->cell = ref->letter == kTypeFloat || ref->letter == kTypeLong ? &record->floatValue : nullptr;
      return true;
    case kVarGlobal: {
      char* entry = GlobalEntry(record->poolOffset);
      ref->letter = entry && GlobalEntryLetter(entry) ? GlobalEntryLetter(entry) : kTypeUntyped;
      ref->cell = ref->letter == kTypeFloat || ref->letter == kTypeLong ? GlobalEntryValue(entry) : nullptr;
      return true;
    }
    default:
      return false;
  }
}

// The record of argument n of the frame (1 the top); null beyond the stack
// or the table.
inline VariableRecord* FrameArgRecord(const CallFrame* frame, uint32_t n) {
  const CORE_TABLE* stack = frame->argStack;
  if (n == 0 || n > stack->count) return nullptr;
  uint16_t index = CoreTableAt<uint16_t>(stack, stack->count - n)[0];
  const CORE_TABLE* variables = frame->unit->variables;
  return index < variables->count ? CoreTableAt<VariableRecord>(variables, index) : nullptr;
}

// The values GetFLOATArg and GetLONGArg give for a plain scalar.
inline float PlainFloat(const ScalarRef& ref) {
  if (ref.letter == kTypeFloat) {
    float value;
    std::memcpy(&value, ref.cell, sizeof value);
    return value;
  }
  int32_t value;
  std::memcpy(&value, ref.cell, sizeof value);
  return static_cast<float>(value);
}

inline int32_t PlainLong(const ScalarRef& ref) {
  if (ref.letter == kTypeLong) {
    int32_t value;
    std::memcpy(&value, ref.cell, sizeof value);
    return value;
  }
  float value;
  std::memcpy(&value, ref.cell, sizeof value);
  return FloatToLong(value);
}

// A number argument bound to a number parameter, as the general binding
// of arguments makes it.
inline void BindNumber(VariableRecord* parameter, const ScalarRef& number, char letter) {
  parameter->kindFlags = static_cast<uint8_t>(kVarValue | (parameter->kindFlags & kVarFlagNamed));
  parameter->scope = kScopeArgument;
  if (number.letter == letter)
    std::memcpy(&parameter->longValue, number.cell, 4);
  else if (letter == kTypeFloat)
    parameter->floatValue = PlainFloat(number);
  else
    parameter->longValue = PlainLong(number);
  parameter->type = letter;
}

// Appends an f (bits of StoredFloat already) or l temporary to the frame's
// unit and pushes its index, as PushFLOATResult and PushLONGResult do;
// false, with nothing done, when either table is full.
inline bool PushPlainTemporary(CallFrame* frame, char letter, uint32_t bits) {
  CORE_TABLE* variables = frame->unit->variables;
  CORE_TABLE* stack = frame->argStack;
  if (!variables || variables->count >= variables->capacity || stack->count >= stack->capacity) return false;
  VariableRecord* record = CoreTableAt<VariableRecord>(variables, variables->count);
  *record = VariableRecord{};
  record->kindFlags = kVarValue;
  record->type = letter;
  record->scope = kScopeTemporary;
  std::memcpy(&record->floatValue, &bits, sizeof bits);
  CoreTableAt<uint16_t>(stack, stack->count++)[0] = variables->count++;
  return true;
}
