// The interpreter context: all compile and run state of one task or one
// synchronous run, and the library-wide state the contexts share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/token.h"
#include "engine/variables.h"
#include "qkint.h"
#include "qkutl.h"

struct CallFrame;
struct CORE_TABLE;

// Debug-state bits.
inline constexpr uint32_t kDebugCompileSteps = 0x1;  // code emission and line counting
inline constexpr uint32_t kDebugReservedWords = 0x2;
inline constexpr uint32_t kDebugCompileTime = 0x8;

inline constexpr size_t kMessagePrefixSize = 64;  // texts are cut to 63 bytes

// A label of the unit being compiled, with the jump operands that target it.
struct LabelEntry {
  char* name;  // owned
  uint16_t defined;
  uint16_t position;
  int16_t scope;
  CORE_TABLE* references;  // 16-bit code positions
};

// The compiler's label table and block stacks (2-byte elements, all of one
// depth) with the block and scope counters, for one compilation.
struct CompileTables {
  CORE_TABLE* labels = nullptr;
  CORE_TABLE* blockIds = nullptr;
  CORE_TABLE* blockStarts = nullptr;
  CORE_TABLE* breakFlags = nullptr;
  CORE_TABLE* continueFlags = nullptr;
  CORE_TABLE* continueTargets = nullptr;
  uint16_t blockCounter = 0;
  uint16_t scopeCounter = 0;
  bool stopped = false;  // a break, too deep a nesting or a full table: compiling ends at once
  uint32_t refusals = 0;  // CoreTableRefusals when the compile began
  bool deepExpression = false;  // 586 in an expression, until its statement has been recovered
  uint32_t statementDepth = 0;  // statements being compiled around the current one
  bool returnCompiled = false;  // the unit being compiled has a return statement
};

// Allocated zero (AllocInterpContext); InitInterpContext sets the defaults
// noted here.
struct InterpContext {
  UtlKeyedTable* userFunctions = nullptr;  // the global table, shared
  uint16_t dataSet = 0;                    // kind 1: sheet look-ups and new sheets
  uint16_t secondDataSet = 0;              // kind 0
  bool dataSetOpen = false;
  bool secondDataSetOpen = false;
  int16_t currentSheet = 0;  // -1: none
  int compileStartLine = 0;
  double compileStartTime = 0;
  double compileTime = 0;
  const char* messageText = nullptr;  // text argument of the running command's messages
  std::string messagePrefix;          // see SetMessagePrefix
  uint32_t debugState = 0;
  CallFrame* currentFrame = nullptr;  // top of the frame chain
  VariableRecord result{};            // a '_' unit's value
  CQkObject* savedOutputTarget = nullptr;
  int16_t convertLTOF = 0;
  const char* tokenTextPosition = nullptr;
  int tokenTextLine = 0;    // line and column where tokenTextPosition was taken, so a
  int tokenTextColumn = 0;  // read from there counts no line twice
  uint16_t sizeLimit = 0;       // 16384
  uint16_t lineBufferSize = 0;  // setting 46, else 8192
  int16_t floatDivision = 0;    // 1: long / long gives a float
  std::string sourceFileName;
  Token token;
  void* importBuffer = nullptr;
  std::FILE* inputFile = nullptr;  // read when inputText is null
  std::string textBuffer;
  CompileTables compile;
  const char* inputText = nullptr;
  int line = 0;  // 1
  int column = 0;
  int tokenColumn = 0;
  // A line end pushed back in place of a directive's ";": 1 pending, 2 just
  // read (so it can be given back again), 0 none.
  int8_t lineEndPending = 0;
  const char* directivePosition = nullptr;  // the "#" of the last directive read from a text
  int16_t lineNumbers = 0;  // 1: each source line emits LINE_NUMBER
  int16_t sheetTaken = 0;
  char* lineBuffer = nullptr;
};

inline constexpr int16_t kNoSheet = -1;
inline constexpr uint16_t kDefaultSizeLimit = 0x4000;
inline constexpr uint16_t kDefaultLineBufferSize = 8192;

// The message prefix holds at most 63 bytes, cut on a character boundary.
void SetMessagePrefix(InterpContext* context, std::string_view text);

// ---------------------------------------------------------------- library-wide state
InterpContext* CurrentContext();
// The current context's line and column, or -1 when none is current; the
// utility library's position providers.
int GetCurrentLine();
int GetCurrentColumn();

// Line numbers on, folded name compares.
void SetDefaultOptions();

UtlKeyedTable* GlobalUserFunctionTable();
int GlobalUserFunctionUsers();  // contexts using the table
int InterpUseCount();           // QKINTINIT calls not yet matched

int32_t DataSystemCallback(int16_t value);

// A new sheet of the current context's data set: its number, or the
// negated error code.
int NewDataSheet(const char* name);
// 0 when the sheet is gone (the current sheet of the current context
// becomes none), else the data system's code.
int RemoveDataSheet(int32_t sheet, int mode);

// Frees the record of a released context; clears the pointer.
void FreeInterpContextRecord(InterpContext** context);
