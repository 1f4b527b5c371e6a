// Definitions and prototypes of user functions: each compiles into a unit
// of its own, kept in the user-function table.
#include <string>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/compile_hooks.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

constexpr size_t kMaxParameters = 32;

bool Is(const InterpContext* context, int16_t kind) { return context->token.kind == kind; }
bool Advance(InterpContext* context) { return NextToken(context) == 1; }

// Messages that show a text through the message prefix.
int FailWithPrefix(InterpContext* context, int number, std::string_view text) {
  SetMessagePrefix(context, text);
  UtlReportMessage(number, context->messagePrefix);
  return -1;
}

// One parameter from its type word: its letter appended, its name entered
// and made a variable of the parameters' scope. 1, or -1.
int CompileParameter(InterpContext* context, CodeUnit* unit, std::string* letters) {
  char type = static_cast<char>(context->token.code);
  if (!Advance(context)) return -1;
  Token& word = context->token;
  if (word.kind != kTokUnknownSymbol) return FailWithPrefix(context, 533, TokenText(word));
  uint16_t index = 0;
  if (!AddParameterName(unit, word.text.c_str()) || NewVariableRecord(unit, &word, type, true, &index) != 1) return -1;
  letters->push_back(type);
  return Advance(context) ? 1 : -1;
}

// From "(" to ")": the parameter letters, empty for none.
int CompileParameters(InterpContext* context, CodeUnit* unit, std::string* letters) {
  const std::string& name = unit->name;
  if (!Is(context, kTokOpenParen)) return FailWithPrefix(context, 75, name);
  int16_t parameters = kScopeArgument;
  if (!AppendCORE_TABLE(unit->scopeStack, &parameters, 1) || !Advance(context)) return -1;
  if (Is(context, kTokVoidType)) {
    if (!Advance(context)) return -1;
    if (!Is(context, kTokCloseParen)) return FailWithPrefix(context, 529, name);
  }
  while (!Is(context, kTokCloseParen)) {
    if (!Is(context, kTokScalarType) && !Is(context, kTokColumnType)) return FailWithPrefix(context, 531, name);
    if (CompileParameter(context, unit, letters) != 1) return -1;
    if (Is(context, kTokComma)) {
      if (!Advance(context)) return -1;
    } else if (!Is(context, kTokCloseParen)) {
      break;
    }
  }
  if (!Is(context, kTokCloseParen)) return FailWithPrefix(context, 130, name);
  PopCORE_TABLE(unit->scopeStack, 1);
  return 1;
}

// The body in braces, the unit becoming a defined function; 1, or a
// failure status with the input at "}" or past the statement that failed.
int CompileBody(InterpContext* context, CodeUnit* unit) {
  if (context->lineNumbers && !context->sourceFileName.empty() &&
      (!PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::HISTORY_FILE_NAME)) ||
       !PushCodeSTRING(unit->code, context->sourceFileName.c_str())))
    return -1;
  int body = CompileBraceBlock(context, false);
  if (body != 1) return body;
  if (unit->resultLetter != kTypeVoid && !context->compile.returnCompiled)
    FailWithPrefix(context, 10534, unit->name);
  unit->declaredCount = unit->variables->count;
  UnitChanged(unit);
  if (FixLabels(context) != 1 || !CompactCodeUnit(unit)) return kStatementRecovered;
  return RegisterUserFunction(unit, nullptr) ? 1 : kStatementRecovered;
}

// After the name: parameters, then ";" (a prototype) or the body. stored
// tells whether the unit went into the table.
int DefineFunction(InterpContext* context, CodeUnit* unit, bool* stored) {
  if (!Advance(context)) return -1;
  std::string letters;
  if (CompileParameters(context, unit, &letters) != 1) return -1;
  // Too many parameters are reported but end nothing: the definition is
  // compiled and kept with none.
  if (letters.size() > kMaxParameters) {
    FailWithPrefix(context, 530, unit->name);
  } else {
    unit->parameterLetters = letters;
    unit->parameterCount = static_cast<uint8_t>(letters.size());
    UnitChanged(unit);
  }
  if (!Advance(context)) return -1;
  if (Is(context, kTokSemicolon)) {
    unit->prototype = 1;
    FreeUnitTables(unit);  // moves the version
    *stored = RegisterUserFunction(unit, nullptr) == 1;
    return *stored ? 1 : -1;
  }
  if (!Is(context, kTokOpenBrace)) return FailWithPrefix(context, 129, TokenText(context->token));
  // In the table while its body compiles, so that the function can call itself.
  *stored = RegisterUserFunction(unit, nullptr) == 1;
  if (!*stored) return -1;
  return CompileBody(context, unit);
}

}  // namespace

int CompileFunctionDefinition(InterpContext* context, char resultLetter) {
  std::string name = context->token.text;
  if (name.size() > kMessagePrefixSize - 1) name.resize(kMessagePrefixSize - 1);
  if (context->token.scope != 0) return FailWithPrefix(context, 532, name);
  if (!CheckDeclaredName(name.c_str(), true, false)) return -1;

  CallFrame* frame = context->currentFrame;
  CodeUnit* caller = frame->unit;
  CompileTables callerTables = context->compile;
  context->compile = CompileTables();
  CodeUnit* unit = AllocCodeUnit();
  if (!unit || !InitCodeUnit(unit, name.c_str(), "v", resultLetter)) {
    FreeFunctionDesc(&unit);
    context->compile = callerTables;
    UtlReportMessage(20046, "");
    return -1;
  }
  frame->unit = unit;
  bool stored = false;
  int status = NewCompileTables(context) ? DefineFunction(context, unit, &stored) : -1;
  if (status != 1) {
    if (stored)
      RemoveUserFunction(&unit);
    else
      FreeFunctionDesc(&unit);
  }
  bool stopped = context->compile.stopped;
  FreeCompileTables(context);
  context->compile = callerTables;
  context->compile.stopped = context->compile.stopped || stopped;
  frame->unit = caller;
  if (context->lineNumbers) EmitLineNumber(context, context->line);
  if (!Advance(context)) return -1;
  return status;
}
