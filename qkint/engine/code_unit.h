// A compiled program or user function: its code and the tables the code
// refers to.
#pragma once

#include <cstdint>
#include <string>

struct CallFrame;
struct CallSites;
struct CORE_TABLE;
struct VariableRecord;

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
  CORE_TABLE* symbols = nullptr;         // SymbolEntry
  CORE_TABLE* scopeStack = nullptr;      // 16-bit scope ids, innermost last
  CORE_TABLE* scopeBindings = nullptr;   // ScopeBinding: script-local data sheets
  CORE_TABLE* namePool = nullptr;        // bytes
  CORE_TABLE* stringTemporaries = nullptr;  // 16-bit indices of records whose values a clone releases
  CORE_TABLE* savedSheets = nullptr;     // current sheets saved on entering scopes
  uint8_t inUse = 0;                     // a call frame runs the unit
  // Holders of a user function's unit: the user-function table, the calls
  // bound to it while compiling and the frames running a clone of it.
  uint32_t references = 0;
  // What the code's late-bound calls chose when they last ran; a clone that
  // shares the code shares them.
  CallSites* callSites = nullptr;
  uint8_t sharesCallSites = 0;
  // A user function's calls that ended, kept for its next calls: each frame
  // holds its clone and their tables, linked through their previous frame.
  CallFrame* spareCalls = nullptr;
  uint16_t spareCallCount = 0;
  // Whether the symbols hold functions bound while compiling: 0 not looked
  // at yet, 1 none (a clone's copy then needs no renewal between calls), 2
  // some other function, 3 only this one.
  uint8_t boundCalls = 0;
  // Moved whenever a field or table size that a reset of a parked clone
  // reads may have changed; a clone holds the version it was last reset
  // to, 0 before its first reset.
  uint32_t version = 0;
};

// A script-local data sheet: the scope it belongs to, its name in the unit's
// name pool and its sheet while the scope is open (-1 before).
struct ScopeBinding {
  int16_t scope;
  uint16_t nameOffset;
  int16_t sheet;
};
static_assert(sizeof(ScopeBinding) == 6);

// The name of the temporary sheet a block gets.
inline constexpr const char* kScopeTempSheetName = "_LTEMP";

// Clone and free flags.
inline constexpr uint16_t kUnitVariables = 0x01;
inline constexpr uint16_t kUnitSymbols = 0x02;
inline constexpr uint16_t kUnitScopeBindings = 0x04;
inline constexpr uint16_t kUnitNamePool = 0x08;
inline constexpr uint16_t kUnitCode = 0x10;
inline constexpr uint16_t kUnitKeep = 0x20;  // free nothing: the unit is not the frame's

// A zero unit from UtlAllocZeroed, or null.
CodeUnit* AllocCodeUnit();
// Gives the unit a version no unit had before.
void UnitChanged(CodeUnit* unit);
// Frees the unit's tables with their values and the record; clears the pointer.
void FreeFunctionDesc(CodeUnit** unit);
// Frees the tables with their values (the functions the unit's bound calls
// hold are released); the record stays, its tables null.
void FreeUnitTables(CodeUnit* unit);

// The TypeCheck setting new units take (0 until a directive sets it).
uint8_t TypeCheckSetting();
void SetTypeCheckSetting(uint8_t mode);

// Fills a zero unit: copies of the name and the parameter letters ("v" is
// none), the result letter, empty tables, scope 0 open. 1; or 0 with every
// table freed again and the record left to the caller.
int InitCodeUnit(CodeUnit* unit, const char* name, const char* parameterLetters, char resultLetter);
// A new unit sharing every table the flags do not select; null when memory
// is short. A copied symbol table holds references of its own to the
// functions its calls are bound to, given back when it is freed.
CodeUnit* CloneCodeUnit(const CodeUnit* unit, uint16_t flags);
// Frees what the flags select and the record (nothing with kUnitKeep);
// clears the pointer.
void FreeCodeUnit(CodeUnit** unit, uint16_t flags);
// What freeing a call's clone releases (its strings, the functions its
// copied symbols hold), its tables kept and emptied for its next call.
void ReleaseCloneValues(CodeUnit* clone, uint16_t flags);
// Whether the unit's symbols hold no functions bound while compiling (found
// out once: a function's symbols do not change after its compile).
bool BindsNoCalls(CodeUnit* function);
// Whether the functions the unit's symbols bind are at most the unit itself:
// its calls' clones may then share its symbols, since no run writes them and
// each call's frame keeps the function alive already.
bool BindsNoOtherFunction(CodeUnit* function);
// Makes a kept clone of the function what CloneCodeUnit makes of it now,
// in its own tables; false, with nothing changed, when they do not fit.
bool ResetCallClone(CodeUnit* clone, const CodeUnit* function, uint16_t flags);
// Cuts every table to its count and frees the run-time stacks; 1, or 0
// with 75 when a table cannot be resized.
int CompactCodeUnit(CodeUnit* unit);
// The bytes the listing of user functions shows; 0 for null.
uint32_t SizeOfCodeUnit(const CodeUnit* unit);
// Empties the scope stack and opens scope 0; 1, or 0 when it cannot be made.
int BindUnitScopes(CodeUnit* unit);
// Appends a parameter's name; 1, or 0 when a table cannot grow.
int AddParameterName(CodeUnit* unit, const char* name);
const char* ParameterName(const CodeUnit* unit, uint32_t i);  // null beyond the parameters

// Converts a value or global holding l to f, or f to l (truncating), when
// the letter asks for it; anything else stays. 1.
int TypeCoerceRecord(CodeUnit* unit, VariableRecord* record, char letter);
// The record as a value of its own: strings copied, a global's value read,
// a column held by a use of its own. 1, or -1 reported.
int MakeSurvivingValue(CodeUnit* unit, VariableRecord* record);
// Makes a returned record a value of its own that outlives the function,
// converted to the unit's result letter; 1, or -1 with the message given.
int CheckReturnValue(CodeUnit* unit, VariableRecord* record);
// What CheckReturnValue makes of a number value returned for a number
// letter; false, with nothing changed, for any other record or letter.
bool ReturnNumber(VariableRecord* record, char letter);
