// Column declarations (FLOATCOL, STRINGCOL items with a length and a value)
// and DATASHEET declarations.
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/variables.h"
#include "qkutl.h"

namespace {

// CompileColumnItem compares this with the code of a binary operator token to see whether a value
// follows the item.
constexpr int16_t kAssignCode = 20;

bool Emit(CodeUnit* unit, Instruction instruction) {
  return PushCodeINDEX(unit->code, static_cast<uint16_t>(instruction)) == 1;
}

// "[" length "]" after an item, the instruction that sizes the column
// included. 1, or -1.
int CompileLength(InterpContext* context, CodeUnit* unit, bool existing) {
  // The opening bracket is the current token here, so this step moves to the length itself. The
  // code of the expression has to come before the sizing instruction, which works on its result.
  if (NextToken(context) != 1) return -1;
  int length = CompileExpression(context, 0);
  if (length == 0) UtlReportMessage(145, "");
  if (length <= 0) return -1;
  // With typeCheck 1 a float length gets a conversion to long, a long passes as it is, and other
  // types are refused with 163. Other typeCheck values leave the type unchecked here.
  if (unit->typeCheck == 1) {
    if (length == kTypeFloat) {
      if (!Emit(unit, Instruction::CONVERT_FTOL) || !PushCodeBYTE(unit->code, 1)) return -1;
    } else if (length != kTypeLong) {
      UtlReportMessage(163, "");
      return -1;
    }
  }
  if (context->token.kind != kTokCloseBracket) {
    UtlReportMessage(146, "");
    return -1;
  }
  if (!Emit(unit, existing ? Instruction::CHANGE_COLLENGTH : Instruction::CREATE_COL)) return -1;
  return NextToken(context) == 1 ? 1 : -1;
}

// One item from its name or column reference: 1, or -1.
int CompileColumnItem(InterpContext* context, char type) {
  CodeUnit* unit = CompilingUnit(context);
  Token word = context->token;
  bool plain = word.kind == kTokUnknownSymbol;
  if (!plain && word.kind != kTokColumnRef) {
    UtlReportMessage(133, "");
    return -1;
  }
  int existing = FindRedeclaredVariable(word, unit->typeCheck == 1);
  if (existing < 0) return -1;
  uint16_t index = word.variableIndex;
  if (!existing) {
    // A plain name lives in the scope's own sheet.
    if (plain && !EnsureScopeTempBinding(unit, word.scope)) return -1;
    if (NewVariableRecord(unit, &word, type, true, &index) != 1) return -1;
  }
  // A new variable in a strictly checked unit already got its type from NewVariableRecord, so a
  // plain push does. In the other cases the push has to carry the type.
  bool retype = existing || unit->typeCheck == 0 || unit->typeCheck == 2;
  bool pushed = retype ? EmitRetypedPush(unit, index, type) : PushCodeVariableWord(unit->code, index) == 1;
  if (!pushed || NextToken(context) != 1) return -1;
  // An existing column named without brackets gets no sizing instruction, so the declaration
  // leaves its length alone.
  if (context->token.kind == kTokOpenBracket) {
    if (CompileLength(context, unit, existing) != 1) return -1;
  } else if (!existing) {
    // An empty column.
    if (!Emit(unit, Instruction::CONSTANT_LONG) || !PushCodeLONG(unit->code, 0) || !Emit(unit, Instruction::CREATE_COL))
      return -1;
  }
  // Without an assignment the token stays unread for the caller, which looks for a comma there.
  const Token& next = context->token;
  if (next.kind != kTokBinaryOperator || next.code != kAssignCode) return 1;
  return CompileDeclaredValue(context, type) < 0 ? -1 : 1;
}

}  // namespace

// The first item must already be the current token, unlike in CompileDataSheetDeclarations, whose
// loop begins by reading one.
int CompileColumnDeclarations(InterpContext* context, char type) {
  for (;;) {
    if (CompileColumnItem(context, type) != 1) return -1;
    if (context->token.kind != kTokComma) return EndStatement(context, 1, false);
    if (NextToken(context) != 1) return -1;
  }
}

int CompileDataSheetDeclarations(InterpContext* context) {
  CodeUnit* unit = CompilingUnit(context);
  for (;;) {
    if (NextToken(context) != 1) return -1;
    const Token& word = context->token;
    if (word.kind != kTokUnknownSymbol) {
      UtlReportMessage(-30, TokenText(word));
      return -1;
    }
    // word refers to context->token itself, so the binding has to be made before NextToken
    // replaces the name.
    if (!AddSheetBinding(unit, word.text.c_str(), word.scope, true)) return -1;
    if (NextToken(context) != 1) return -1;
    if (context->token.kind != kTokComma) return EndStatement(context, 1, false);
  }
}
