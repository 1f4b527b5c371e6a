// A compiled program or user function: its code and the tables the code
// refers to.
#pragma once

#include <cstdint>
#include <string>

struct CORE_TABLE;

// The key of a unit in the user-function table: functions of one name with
// different parameter letters are different functions.
struct UserFunctionKey {
  std::string name;              // empty for a program
  std::string parameterLetters;  // one type letter per parameter; empty for none
};

struct CodeUnit : UserFunctionKey {
  char resultLetter = 'v';  // v none, _ decided at run time
  uint8_t prototype = 0;    // 1 while only declared
  uint8_t typeCheck = 0;    // 0 off, 2 scalars, other values strict
  uint8_t parameterCount = 0;
  CORE_TABLE* parameterNames = nullptr;  // 16-bit name-pool offsets
  CORE_TABLE* code = nullptr;            // bytes
  CORE_TABLE* variables = nullptr;       // VariableRecords: parameters, variables, temporaries
  uint16_t declaredCount = 0;            // records below it are not temporaries
  CORE_TABLE* symbols = nullptr;
  CORE_TABLE* scopeStack = nullptr;      // 16-bit scope ids, innermost last
  CORE_TABLE* scopeBindings = nullptr;   // script-local data sheets
  CORE_TABLE* namePool = nullptr;        // bytes
  CORE_TABLE* stringTemporaries = nullptr;
  CORE_TABLE* savedSheets = nullptr;     // current sheets saved on entering scopes
  uint8_t inUse = 0;                     // a call frame runs the unit
};

// Clone and free flags.
inline constexpr uint16_t kUnitVariables = 0x01;
inline constexpr uint16_t kUnitSymbols = 0x02;
inline constexpr uint16_t kUnitScopeBindings = 0x04;
inline constexpr uint16_t kUnitNamePool = 0x08;
inline constexpr uint16_t kUnitCode = 0x10;
inline constexpr uint16_t kUnitKeep = 0x20;  // free nothing: the unit is not the frame's

// A zero unit from UtlAllocZeroed, or null.
CodeUnit* AllocCodeUnit();
// Frees the unit's tables with their values and the record; clears the pointer.
void FreeFunctionDesc(CodeUnit** unit);
