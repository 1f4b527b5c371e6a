// Scalar declarations: LONG, FLOAT and STRING items, as statements and
// embedded in expressions; and the steps column declarations share.
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

constexpr int16_t kAssignCode = 20;

// The record an item declares: an existing one of the current scope (to be
// retyped), or a new one. 1, or -1 after a message.
int DeclaredRecord(CodeUnit* unit, Token* word, char type, uint16_t* index, bool* retype) {
  int existing = FindRedeclaredVariable(*word, unit->typeCheck != 0);
  if (existing < 0) return -1;
  *retype = existing == 1;
  if (*retype) {
    *index = word->variableIndex;
    return 1;
  }
  // A new record can need retyping code too: the next line asks for it when the word is a global
  // scalar, declared in scope 0 with type checking off.
  if (NewVariableRecord(unit, word, type, true, index) != 1) return -1;
  *retype = (word->flags & kTokFlagGlobalScalar) && unit->typeCheck == 0 && word->scope == 0;
  return 1;
}

// One item from its name: its result type, or -1.
int CompileItem(InterpContext* context, char type, bool embedded) {
  CodeUnit* unit = CompilingUnit(context);
  if (context->token.kind != kTokUnknownSymbol) {
    UtlReportMessage(133, "");
    return -1;
  }
  // Copied because NextToken overwrites the context's token, while the name is still needed for
  // its record.
  Token word = context->token;
  uint16_t index = 0;
  bool retype = false;
  if (DeclaredRecord(unit, &word, type, &index, &retype) != 1) return -1;
  if (NextToken(context) != 1) return -1;
  const Token& next = context->token;
  // Without an assignment a new variable needs no code, and a retyped one only its type change.
  // Inside an expression the item must yield a value, so there the assignment is required.
  if (next.kind != kTokBinaryOperator || next.code != kAssignCode) {
    if (embedded) {
      UtlReportMessage(132, "");
      return -1;
    }
    if (retype && !EmitRetypedPush(unit, index, type)) return -1;
    return type;
  }
  // The variable goes on the stack before its value, as the left operand of the assignment
  // compiled next.
  bool pushed = retype ? EmitRetypedPush(unit, index, type) : PushCodeVariableWord(unit->code, index);
  if (!pushed) return -1;
  return CompileDeclaredValue(context, type);
}

}  // namespace

int FindRedeclaredVariable(const Token& word, bool refused) {
  if (!(word.flags & kTokFlagUnitVariable)) return 0;
  if (word.scope == 1 && word.variableScope == kScopeArgument) {
    UtlReportMessage(588, word.text);
    return -1;
  }
  // A variable of another scope does not count: declaring in scope 2 a name that belongs to scope
  // 1 gives 0, and the caller makes a new record that hides it.
  if (word.variableScope != word.scope) return 0;
  if (refused) {
    UtlReportMessage(156, word.text);
    return -1;
  }
  return 1;
}

// The type change leaves the variable on the stack, so this push can also serve as the target of
// an assignment.
bool EmitRetypedPush(CodeUnit* unit, uint16_t index, char type) {
  return PushCodeVariableWord(unit->code, index) &&
         PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::CHANGE_DATA_TYPE)) &&
         PushCodeBYTE(unit->code, static_cast<uint8_t>(type));
}

int CompileDeclaredValue(InterpContext* context, char type) {
  // The position is taken while the assignment sign is still the current token, so that message
  // 142 points at it and not at the end of the value.
  int line = context->line;
  int column = context->tokenColumn;
  Token assign = context->token;
  if (NextToken(context) != 1) return -1;
  int value = CompileExpression(context, 0);
  if (value == 0) UtlReportMessage(145, "");
  if (value <= 0) return -1;
  // Target letter first, then the value's: a FLOAT item given a long value looks up the assignment
  // for "fl".
  char types[3] = {type, static_cast<char>(value), 0};
  uint16_t symbol = 0;
  char result = kTypeUntyped;
  int called = CompileCallWord(context, types, &assign, &symbol, &result);
  if (called == 0) UtlReportMessage(142, "", line, column);
  return called == 1 ? result : -1;
}

int CompileScalarDeclarations(InterpContext* context, char type, bool embedded) {
  for (;;) {
    int result = CompileItem(context, type, embedded);
    // An embedded declaration is a single item whose type goes back to the expression; a comma
    // after it is left unread.
    if (result < 0 || embedded) return result;
    if (context->token.kind != kTokComma) return 1;
    if (NextToken(context) != 1) return -1;
  }
}
