// What handlers use: their arguments by position on the current call
// frame's argument stack (1 is the top, the last pushed), their results
// pushed as new temporaries, and the variable store behind assignments and
// output arguments.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values.h"
#include "engine/variables.h"
#include "qkint.h"
#include "qkutl.h"

struct COL;
struct CodeUnit;
struct CORE_TABLE;

// ---------------------------------------------------------------- argument getters
// A position beyond the stack, or a record of another type, gives the value
// for none: the missing float, the missing long, null.
float GetFLOATArg(uint32_t n);
int32_t GetLONGArg(uint32_t n);              // f truncated toward zero
char* GetSTRINGArg(uint32_t n);              // the stored text itself, not a copy
float* GetFLOATArgPtr(uint32_t n);           // null unless the type is exactly f
int32_t* GetLONGArgPtr(uint32_t n);          // null unless the type is exactly l
COL* GetOBJECTArg(uint32_t n);               // the object record's column, unchecked
float PopFLOATArg(uint32_t n);
int32_t PopLONGArg(uint32_t n);
char* PopSTRINGArg(uint32_t n);
// The record of argument n and its index in the unit's table; null beyond
// the stack or the table.
VariableRecord* GetArgRecord(uint32_t n, uint16_t* index = nullptr);
uint32_t GetArgCount();  // entries on the current frame's stack
// The type letter of argument n as it resolves now.
char GetArgType(uint32_t n);

// ---------------------------------------------------------------- argument stack
int PushArgIndex(CORE_TABLE* stack, uint16_t index);
// Overwrites the entry n places from the top (the bottom when n is beyond it).
void SetArgIndexFromTop(CORE_TABLE* stack, uint32_t n, uint16_t index);
// Removes n entries, or empties the stack when it holds fewer.
void PopArgs(uint32_t n);

// ---------------------------------------------------------------- results
// Each appends a temporary to the running unit's variable table and pushes
// its index: 1, or 0 when a table cannot grow. PushCOLResult adds a use of a
// column; PushSTRINGResult copies the text (null gives a string without a
// value).
// (PushCOLResult, PushFLOATResult, PushLONGResult and PushSTRINGResult are
// exports: qkint.h.)
int PopArgsPushFLOATResult(uint32_t n, float value);
int PopArgsPushLONGResult(uint32_t n, int32_t value);
int PopArgsPushSTRINGResult(uint32_t n, const char* text);
// Appends a temporary without pushing it: value points at the float or the
// long, or is the text for s (copied; null for none). 1 or 0.
int NewScalarTemp(char type, const void* value);
float NewFLOATTemp(float value);
int32_t NewLONGTemp(int32_t value);

// ---------------------------------------------------------------- variable store
// Modes of the store: 0 set, 1 +, 2 -, 3 ×, 4 /, 5 remainder, 6 power,
// 7 and 8 add and subtract 1, 9 and 10 the same handing back the old value.
enum StoreMode : int {
  kStoreSet = 0, kStoreAdd, kStoreSubtract, kStoreMultiply, kStoreDivide, kStoreRemainder, kStorePower,
  kStorePreIncrement, kStorePreDecrement, kStorePostIncrement, kStorePostDecrement,
};
// The mode applied to the value of a float or long cell: the cell gets the
// new value, and the value the store hands back is returned (the old one
// for the post forms). Division and remainder by zero report 10265.
inline float StoreFLOATOp(float* cell, int mode, float value) {
  double old = *cell;
  double v = value;
  double result = v;
  switch (mode) {
    case kStoreAdd: result = old + v; break;
    case kStoreSubtract: result = old - v; break;
    case kStoreMultiply: result = old * v; break;
    case kStoreDivide: result = old / v; break;
    case kStoreRemainder: {
      // On the truncated longs, as the inline remainder works.
      int32_t divisor = FloatToLong(v);
      if (divisor == 0) {
        UtlReportMessage(10265, "");
        result = 0.0;
      } else {
        result = LongRemainder(FloatToLong(old), divisor);
      }
      break;
    }
    case kStorePower: result = PowFLOATLONG(static_cast<float>(old), FloatToLong(v)); break;
    case kStorePreIncrement:
    case kStorePostIncrement: result = old + 1; break;
    case kStorePreDecrement:
    case kStorePostDecrement: result = old - 1; break;
    default: break;
  }
  *cell = StoredFloat(result);
  return mode == kStorePostIncrement || mode == kStorePostDecrement ? static_cast<float>(old) : *cell;
}

inline int32_t StoreLONGOp(int32_t* cell, int mode, int32_t value) {
  int32_t old = *cell;
  int32_t result = value;
  switch (mode) {
    case kStoreAdd: result = WrapAdd(old, value); break;
    case kStoreSubtract: result = WrapSub(old, value); break;
    case kStoreMultiply: result = WrapMul(old, value); break;
    case kStoreDivide:
      if (value == 0) {
        UtlReportMessage(10265, "");
        result = kMissingLong;
      } else {
        result = LongQuotient(old, value);
      }
      break;
    case kStoreRemainder:
      if (value == 0) {
        UtlReportMessage(10265, "");
        result = 0;
      } else {
        result = LongRemainder(old, value);
      }
      break;
    case kStorePower: result = FloatToLong(PowFLOATLONG(static_cast<float>(old), value)); break;
    case kStorePreIncrement:
    case kStorePostIncrement: result = WrapAdd(old, 1); break;
    case kStorePreDecrement:
    case kStorePostDecrement: result = WrapSub(old, 1); break;
    default: break;
  }
  *cell = result;
  return mode == kStorePostIncrement || mode == kStorePostDecrement ? old : result;
}

// Stores into variable index of the unit, binding a named operand first; f
// and l take the mode, s a copy of the text (an empty one for null). The
// resulting value is written back through value (f, l) and, with push,
// pushed as a new temporary. 1, or -1 with the message given.
int StoreVariable(CodeUnit* unit, int mode, uint16_t index, char type, void* value, bool push);
int StoreArgVariable(CodeUnit* unit, int mode, uint16_t index, char type, void* value);
// Mode 0 into the variable of argument n (output arguments), and any mode
// (the executor's assignments); the value that resulted.
float SetFLOATArg(uint32_t n, float value);
int32_t SetLONGArg(uint32_t n, int32_t value);
int SetSTRINGArg(uint32_t n, const char* text);  // 1 or -1
float SetFLOATArgMode(int mode, uint32_t n, float value);
int32_t SetLONGArgMode(int mode, uint32_t n, int32_t value);

// The letter a variable has now: U for no unit or an index beyond the table;
// a named operand's is what binding would find. The not-initialised bit goes
// to uninitialised when asked.
char GetOpRefType(CodeUnit* unit, uint32_t index, bool report, bool* uninitialised = nullptr);
// Finds what a named operand stands for: a global scalar of its name first
// (unless skipped), then a column of the sheets in reach. With bind the
// record becomes a reference to it. 1 and its letter, or 0 when nothing is
// found.
int BindNamedOperand(CodeUnit* unit, VariableRecord* record, bool bind, uint8_t typeCheck, bool skipGlobals,
                     bool creating, char* type);
// CHANGE_DATA_TYPE: a scalar letter gives the variable that type's value
// for none. 1, or -1.
int ChangeVariableType(CodeUnit* unit, uint16_t index, char type);
// The name of a value, global or named operand, or the text of a column
// variable; 1, or -1.
int GetOperandText(CodeUnit* unit, uint32_t index, std::string* text);

// ---------------------------------------------------------------- column variables
// A column variable is a column reference (by name or number, with or
// without a sheet part) or an object record holding a use of a column. A
// plain name lives in the current data sheet, or else in the sheets that
// were current when the open scopes were entered, newest first.

// Where a column reference or column object leads (sheet -100 for an object).
struct ColumnRefTarget {
  std::string sheetText;
  std::string columnText;
  int32_t sheet = -5;
  int32_t column = -1;
  COL* object = nullptr;
  char type = 'U';
  bool sheetFound = false;
  bool columnFound = false;
};
inline constexpr int32_t kObjectSheet = -100;
// 1 when the column exists (or, for a reference by number, when its sheet
// does); else -1, reporting what was not found when asked. With bind a
// plain name that no sheet has is placed in the current sheet (sheet found,
// column not).
int ResolveColumnRef(CodeUnit* unit, VariableRecord* record, ColumnRefTarget* target, bool bind, bool report);
// A column of the name in the current sheet, then in the sheets saved by the
// open scopes; with creating the current sheet is taken even when it lacks
// the column (column 0, the record's letter). 1 when found or creating;
// else 0 with the current sheet and column 0.
int FindColumnInSheets(CodeUnit* unit, const char* name, const VariableRecord* record, bool creating,
                       int32_t* sheet, int32_t* column, char* type);
// The text of a resolved column variable: the sheet part, a backslash and
// the column part when both have text (a parameter's shows its column only).
std::string ColumnRefText(const VariableRecord& record, const ColumnRefTarget& target);
// ResolveColumnRef of a variable with its text. 1, or -1.
int GetColumnRefOfVar(CodeUnit* unit, uint32_t index, ColumnRefTarget* target, std::string* text, bool report);
// Makes a named, value or global record a column reference by its name
// (typed as given); refused (225) when a strict unit would change its letter
// or under scal for a scalar. 1, or -1.
int SetVariableColumnType(CodeUnit* unit, uint16_t index, char type);
// The record becomes a column reference by its name into the sheet: through
// the sheet's binding when an open scope has one, else by the sheet number.
// 1, or 0 when the name pool cannot grow.
int MakeColumnRefFromBinding(CodeUnit* unit, VariableRecord* record, int32_t sheet);
// Makes the column behind a column variable exist: found or added in its
// sheet, of the wanted type (U: the column's own; an object's type when one
// is given), and with a length above 0 given that length, or with the object
// stored. 1, or -1 after a message.
int SetColumnVariable(CodeUnit* unit, VariableRecord* record, int32_t length, char wanted, COL* object,
                      bool strict, int32_t* sheet, int32_t* column);
// CREATE_COL and CHANGE_COLLENGTH: the variable's column of the length.
int SetColumnLength(CodeUnit* unit, uint16_t index, int32_t length, int32_t* sheet, int32_t* column);
// The destination becomes a column variable holding the column, which is
// pushed as the result. 1, or -1 after a message.
int AssignColumnToVar(CodeUnit* unit, uint16_t index, COL* column);
// No column counts as used by a script variable: 0.
int IsColumnUsedByVariable(int32_t sheet, int32_t column);
