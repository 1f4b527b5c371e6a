// Control flow: blocks, if/else, the loops, break and continue, goto with
// labels, and return. Jumps are emitted with placeholder targets, filled in
// once known: branch and loop ends at once, labels when the unit is done.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

constexpr const char* kEndOfFunction = "$END_OF_FUNCTION";
constexpr uint16_t kPlaceholder = 0xFFFF;

enum LabelEvent { kLabelReference = 1, kLabelDefinition = 2 };

CodeUnit* Unit(const InterpContext* context) { return CompilingUnit(context); }
uint16_t Here(const InterpContext* context) { return Unit(context)->code->count; }

// A stopped compile emits nothing more: a full code table is reported once.
bool EmitWord(InterpContext* context, uint16_t word) {
  return !CompileStopped(context) && PushCodeINDEX(Unit(context)->code, word) == 1;
}
bool Emit(InterpContext* context, Instruction instruction) {
  return EmitWord(context, static_cast<uint16_t>(instruction));
}

// An instruction with a placeholder operand: the operand's position, or -1.
int EmitJump(InterpContext* context, Instruction instruction) {
  if (!Emit(context, instruction)) return -1;
  int at = Here(context);
  return EmitWord(context, kPlaceholder) ? at : -1;
}
bool Patch(InterpContext* context, int at, uint16_t target) {
  return PutCodeINDEXAt(Unit(context)->code, static_cast<uint32_t>(at), target) == 1;
}

bool Is(const InterpContext* context, int16_t kind) { return context->token.kind == kind; }
bool IsKeyword(const InterpContext* context, int16_t keyword) {
  return Is(context, kTokKeyword) && context->token.code == keyword;
}
bool Advance(InterpContext* context) { return NextToken(context) == 1; }

int Fail(int number, std::string_view text = {}) {
  UtlReportMessage(number, text);
  return -1;
}

int16_t InnermostScope(const CodeUnit* unit) {
  CORE_TABLE* scopes = unit->scopeStack;
  return scopes && scopes->count ? *CoreTableAt<int16_t>(scopes, scopes->count - 1u) : 0;
}

int16_t Top(const CORE_TABLE* stack) { return *CoreTableAt<int16_t>(stack, stack->count - 1u); }
bool Push(CORE_TABLE* stack, int16_t value) { return AppendCORE_TABLE(stack, &value, 1) == 1; }

// After a failure behind statements already compiled: the rest of the
// statement up to its ";" goes, without showing it again.
int SkipRest(InterpContext* context) {
  while (!Is(context, kTokSemicolon) && !Is(context, kTokEndOfFile))
    if (!Advance(context)) return kStatementRecovered;
  if (Is(context, kTokSemicolon)) Advance(context);
  return kStatementRecovered;
}

// ---------------------------------------------------------------- labels

std::string InternalLabel(char letter, int16_t block) {
  char name[16];
  std::snprintf(name, sizeof name, "$%c%u", letter, static_cast<unsigned>(static_cast<uint16_t>(block)));
  return name;
}

int FindLabel(const CORE_TABLE* labels, const std::string& name) {
  for (uint32_t i = 0; labels && i < labels->count; ++i)
    if (NameCompare(CoreTableAt<LabelEntry>(labels, i)->name, name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// The entry of the name, added when there is none; -1 after a message.
int LabelIndex(InterpContext* context, const std::string& name) {
  CORE_TABLE* labels = context->compile.labels;
  if (!labels) return Fail(75, "label_array has not been allocated");
  int found = FindLabel(labels, name);
  if (found >= 0) return found;
  LabelEntry entry{};
  entry.name = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(name.size() + 1)));
  if (!entry.name) return Fail(20046, "");
  // The tables report their own failures.
  entry.references = NewCORE_TABLE(5, sizeof(uint16_t), 10);
  if (!entry.references || !AppendCORE_TABLE(labels, &entry, 1)) {
    UtlFree(entry.name);
    FreeCORE_TABLE(&entry.references);
    return -1;
  }
  std::memcpy(entry.name, name.c_str(), name.size() + 1);
  return labels->count - 1;
}

// A jump operand at position that targets the label, or the label's
// definition there (with the innermost open scope). 1, or 0 after a message.
int AddLabelEvent(InterpContext* context, const std::string& name, uint16_t position, LabelEvent kind) {
  if (kind != kLabelReference && kind != kLabelDefinition) {
    Fail(75, "Invalid label source");
    return 0;
  }
  int index = LabelIndex(context, name);
  if (index < 0) return 0;
  LabelEntry* label = CoreTableAt<LabelEntry>(context->compile.labels, static_cast<uint32_t>(index));
  if (kind == kLabelReference) {
    return AppendCORE_TABLE(label->references, &position, 1) ? 1 : 0;
  }
  if (label->defined) {
    Fail(509, name);
    return 0;
  }
  label->defined = 1;
  label->position = position;
  label->scope = InnermostScope(Unit(context));
  return 1;
}

// GOTO_INSTRUCTION with its target and scope left to FixLabels.
int EmitGoto(InterpContext* context, const std::string& label) {
  if (!Emit(context, Instruction::GOTO_INSTRUCTION)) return -1;
  uint16_t at = Here(context);
  if (!EmitWord(context, kPlaceholder) || !EmitWord(context, kPlaceholder)) return -1;
  return AddLabelEvent(context, label, at, kLabelReference) ? 1 : -1;
}

// ---------------------------------------------------------------- blocks

// A block with a scope of its own (braces), or a loop, which repeats the
// scope around it and may be left by break and continue.
int BeginBlock(InterpContext* context, bool newScope, bool loop) {
  CompileTables& tables = context->compile;
  CodeUnit* unit = Unit(context);
  bool ok = Push(tables.blockIds, static_cast<int16_t>(++tables.blockCounter));
  if (newScope) {
    auto id = static_cast<int16_t>(++tables.scopeCounter);
    ok = ok && Push(unit->scopeStack, id) && Emit(context, Instruction::ENTERING_SCOPE) &&
         EmitWord(context, static_cast<uint16_t>(id));
  } else {
    ok = ok && Push(unit->scopeStack, InnermostScope(unit));
  }
  ok = ok && Push(tables.blockStarts, static_cast<int16_t>(Here(context))) && Push(tables.breakFlags, loop) &&
       Push(tables.continueFlags, loop) && Push(tables.continueTargets, -1);
  return ok ? 1 : -1;
}

// Pops every stack of the innermost block, leaving its scope when it had
// one; the operand at patch (unless -1) gets the position after it.
int EndBlock(InterpContext* context, int patch) {
  CompileTables& tables = context->compile;
  CodeUnit* unit = Unit(context);
  int16_t left = InnermostScope(unit);
  PopCORE_TABLE(unit->scopeStack, 1);
  for (CORE_TABLE* stack : {tables.blockIds, tables.blockStarts, tables.breakFlags, tables.continueFlags,
                            tables.continueTargets})
    PopCORE_TABLE(stack, 1);
  if (left != InnermostScope(unit) && !Emit(context, Instruction::LEAVING_SCOPE)) return -1;
  if (patch >= 0 && !Patch(context, patch, Here(context))) return -1;
  return 1;
}

void SetContinueTarget(InterpContext* context) {
  CORE_TABLE* targets = context->compile.continueTargets;
  *CoreTableAt<int16_t>(targets, targets->count - 1u) = static_cast<int16_t>(Here(context));
}

int EmitLoopJump(InterpContext* context) {
  return Emit(context, Instruction::JMP) && EmitWord(context, static_cast<uint16_t>(Top(context->compile.blockStarts)))
             ? 1
             : -1;
}

// Ends the loop (its exit jump at patch lands here) and defines its E and I
// labels where break and continue referred to them, with the scope around
// the loop, so their jumps leave the scopes opened inside it.
int EndLoop(InterpContext* context, int patch) {
  CompileTables& tables = context->compile;
  int16_t block = Top(tables.blockIds);
  auto continueTarget = static_cast<uint16_t>(Top(tables.continueTargets));
  if (EndBlock(context, patch) != 1) return -1;
  std::string end = InternalLabel('E', block);
  std::string next = InternalLabel('I', block);
  if (FindLabel(tables.labels, end) >= 0 && !AddLabelEvent(context, end, Here(context), kLabelDefinition)) return -1;
  if (FindLabel(tables.labels, next) >= 0 && !AddLabelEvent(context, next, continueTarget, kLabelDefinition))
    return -1;
  return 1;
}

int ProcessBlockBREAK_CONTINUE(InterpContext* context, int16_t keyword) {
  if (keyword != kKwBreak && keyword != kKwContinue)
    return Fail(75, "invalid keyword passed to ProcessBlockBREAK_CONTINUE");
  bool isBreak = keyword == kKwBreak;
  CompileTables& tables = context->compile;
  CORE_TABLE* flags = isBreak ? tables.breakFlags : tables.continueFlags;
  for (uint32_t i = flags->count; i-- > 0;) {
    if (!*CoreTableAt<int16_t>(flags, i)) continue;
    // A goto, not a plain jump, so that the scopes of the blocks left go too.
    return EmitGoto(context, InternalLabel(isBreak ? 'E' : 'I', *CoreTableAt<int16_t>(tables.blockIds, i)));
  }
  return Fail(isBreak ? 523 : 524, "");
}

// ---------------------------------------------------------------- conditions

bool CheckConditionType(const CodeUnit* unit, int type) {
  return unit->typeCheck == 0 || type == kTypeLong || type == kTypeFloat;
}

// An expression list of a statement part: its type, or -1 after 520.
int CompileConditionPart(InterpContext* context, const char* word) {
  int type = CompileExpressionList(context);
  if (type < 0) return -1;
  if (!CheckConditionType(Unit(context), type)) return Fail(520, word);
  return type;
}

// "(" condition ")", the statement's word naming it in messages.
int CompileCondition(InterpContext* context, const char* word) {
  if (!Is(context, kTokOpenParen)) return Fail(518, word);
  if (!Advance(context)) return -1;
  if (CompileConditionPart(context, word) < 0) {
    if (Is(context, kTokCloseParen)) Advance(context);
    return -1;
  }
  if (!Is(context, kTokCloseParen)) return Fail(519, word);
  return Advance(context) ? 1 : -1;
}

// The condition's jump out of the loop: JZ, then, on the path that stays,
// CLEAR_STACK, so that every iteration lets its temporaries go. The exit
// path keeps the condition for the next statement end to clear.
int EmitLoopExit(InterpContext* context) {
  int exit = EmitJump(context, Instruction::JZ);
  return exit >= 0 && Emit(context, Instruction::CLEAR_STACK) ? exit : -1;
}

// ---------------------------------------------------------------- statements

int CompileIf(InterpContext* context) {
  if (CompileCondition(context, "if") != 1) return -1;
  int skip = EmitJump(context, Instruction::JZ);
  if (skip < 0) return -1;
  bool ok = CompileStatement(context) == 1;
  if (IsKeyword(context, kKwElse)) {
    int over = EmitJump(context, Instruction::JMP);
    if (over < 0 || !Patch(context, skip, Here(context)) || !Advance(context)) return -1;
    ok = CompileStatement(context) == 1 && ok;
    if (!Patch(context, over, Here(context))) return -1;
  } else if (!Patch(context, skip, Here(context))) {
    return -1;
  }
  return ok ? 1 : kStatementRecovered;
}

int CompileWhile(InterpContext* context) {
  if (BeginBlock(context, false, true) != 1) return -1;
  SetContinueTarget(context);
  int exit = CompileCondition(context, "while") == 1 ? EmitLoopExit(context) : -1;
  if (exit < 0) {
    EndBlock(context, -1);
    return -1;
  }
  bool ok = CompileStatement(context) == 1;
  if (EmitLoopJump(context) != 1 || EndLoop(context, exit) != 1) return -1;
  return ok ? 1 : kStatementRecovered;
}

int CompileDo(InterpContext* context) {
  if (BeginBlock(context, false, true) != 1) return -1;
  bool ok = CompileStatement(context) == 1;
  if (CompileStopped(context)) {
    EndBlock(context, -1);
    return -1;
  }
  if (!IsKeyword(context, kKwWhile)) {
    Fail(522, "");
    EndBlock(context, -1);
    return kStatementRecovered;
  }
  int exit = -1;
  if (Advance(context)) {
    SetContinueTarget(context);
    if (CompileCondition(context, "do-while") == 1) exit = EmitLoopExit(context);
  }
  if (exit < 0) {
    EndBlock(context, -1);
    return SkipRest(context);
  }
  if (EmitLoopJump(context) != 1 || EndLoop(context, exit) != 1) return -1;
  return ok ? 1 : kStatementRecovered;
}

// The parts of a for loop in parentheses, then the body. The layout: init;
// L0: condition; JZ end; CLEAR_STACK; JMP body; L1: increment; JMP L0;
// body; JMP L1; end.
int CompileForHeader(InterpContext* context, int* exit) {
  if (!Is(context, kTokSemicolon)) {
    if (CompileConditionPart(context, "for") < 0) return -1;
  } else if (!Emit(context, Instruction::CONSTANT_LONG) || !PushCodeLONG(Unit(context)->code, 1)) {
    return -1;
  }
  if (!Is(context, kTokSemicolon)) return Fail(525, "second");
  if (!Advance(context) || (*exit = EmitLoopExit(context)) < 0) return -1;
  int body = EmitJump(context, Instruction::JMP);
  if (body < 0) return -1;
  SetContinueTarget(context);
  if (!Is(context, kTokCloseParen) && CompileConditionPart(context, "for") < 0) return -1;
  if (!Is(context, kTokCloseParen)) return Fail(519, "for");
  if (!Advance(context) || EmitLoopJump(context) != 1) return -1;
  return Patch(context, body, Here(context)) ? 1 : -1;
}

int CompileFor(InterpContext* context) {
  if (!Is(context, kTokOpenParen)) return Fail(518, "for");
  if (!Advance(context)) return -1;
  if (!Is(context, kTokSemicolon) && CompileConditionPart(context, "for") < 0) return -1;
  if (!Is(context, kTokSemicolon)) return Fail(525, "first");
  if (!Advance(context) || BeginBlock(context, false, true) != 1) return -1;
  int exit = -1;
  if (CompileForHeader(context, &exit) != 1) {
    EndBlock(context, -1);
    return -1;
  }
  bool ok = CompileStatement(context) == 1;
  CORE_TABLE* targets = context->compile.continueTargets;
  auto increment = static_cast<uint16_t>(*CoreTableAt<int16_t>(targets, targets->count - 1u));
  if (!Emit(context, Instruction::JMP) || !EmitWord(context, increment) || EndLoop(context, exit) != 1) return -1;
  return ok ? 1 : kStatementRecovered;
}

int CompileGoto(InterpContext* context) {
  if (Is(context, kTokSemicolon)) return Fail(514, "");
  if (!Is(context, kTokUnknownSymbol)) return Fail(513, TokenText(context->token));
  std::string label = context->token.text;
  if (EmitGoto(context, label) != 1 || !Advance(context)) return -1;
  return 1;
}

bool ReturnTypeFits(char result, int type) {
  bool numeric = (result == kTypeLong || result == kTypeFloat) && (type == kTypeLong || type == kTypeFloat);
  return result == kTypeAny || type == result || numeric;
}

// The unit's name as the text of 536 and 10535.
int ReportWithUnitName(InterpContext* context, int number) {
  SetMessagePrefix(context, Unit(context)->name);
  UtlReportMessage(number, context->messagePrefix);
  return -1;
}

int CompileReturn(InterpContext* context) {
  context->compile.returnCompiled = true;
  CodeUnit* unit = Unit(context);
  char result = unit->resultLetter;
  if (Is(context, kTokSemicolon)) {
    if (result != kTypeVoid) return ReportWithUnitName(context, 536);
    return EmitGoto(context, kEndOfFunction);
  }
  // The value of a void function's return is compiled, so that its tokens
  // go, and dropped: RETURN_INSTRUCTION keeps nothing in such a unit.
  if (result == kTypeVoid) ReportWithUnitName(context, 10535);
  int type = CompileExpression(context, 0);
  if (type == 0) return Fail(145);
  if (type < 0) return -1;
  bool checked = unit->typeCheck == 1 || (unit->typeCheck == 2 && (result == kTypeFloat || result == kTypeLong ||
                                                                    result == kTypeString));
  if (checked && !ReturnTypeFits(result, type)) return ReportWithUnitName(context, 536);
  if (!Emit(context, Instruction::RETURN_INSTRUCTION)) return -1;
  return EmitGoto(context, kEndOfFunction);
}

}  // namespace

// ---------------------------------------------------------------- entry points

int CompileKeywordStatement(InterpContext* context, int16_t keyword) {
  switch (keyword) {
    case kKwBreak:
    case kKwContinue: return EndStatement(context, ProcessBlockBREAK_CONTINUE(context, keyword), false);
    case kKwElse: return Fail(517, "");
    case kKwFor: return CompileFor(context);
    case kKwGoto: return EndStatement(context, CompileGoto(context), false);
    case kKwIf: return CompileIf(context);
    case kKwReturn: return EndStatement(context, CompileReturn(context), false);
    case kKwWhile: return CompileWhile(context);
    case kKwDo: return CompileDo(context);
    default: return Fail(75, "Keyword is not supported");
  }
}

int CompileBraceBlock(InterpContext* context, bool readPast) {
  // The scope opens before the first token in it is read, so that the
  // token finds the names of the scope (a function's parameters).
  if (BeginBlock(context, true, false) != 1 || !Advance(context)) return -1;
  bool ok = true;
  bool ended = false;
  while (!Is(context, kTokCloseBrace)) {
    if (Is(context, kTokEndOfFile)) {
      Fail(515, "");
      ok = false;
      ended = true;
      break;
    }
    if (CompileStatement(context) != 1) ok = false;
    if (CompileStopped(context) || UtlGetRunState() != 0) {
      ok = false;
      ended = true;
      break;
    }
  }
  // The scope closes before the token after "}" is read, so that token
  // finds the names of the scope around the block.
  if (EndBlock(context, -1) != 1) return -1;
  if (readPast && !ended && !Advance(context)) return -1;
  return ok ? 1 : kStatementRecovered;
}

int CompileBlockStatement(InterpContext* context) { return CompileBraceBlock(context, true); }

int CompileLabelStatement(InterpContext* context) {
  std::string name = context->token.text;
  if (!AddLabelEvent(context, name, Here(context), kLabelDefinition)) return -1;
  if (!Advance(context)) return -1;
  return CompileStatement(context) == 1 ? 1 : kStatementRecovered;
}

int FixLabels(InterpContext* context) {
  CORE_TABLE* labels = context->compile.labels;
  if (!labels) return 1;
  CodeUnit* unit = Unit(context);
  if (FindLabel(labels, kEndOfFunction) >= 0 && !AddLabelEvent(context, kEndOfFunction, Here(context), kLabelDefinition))
    return -1;
  bool ok = true;
  for (uint32_t i = 0; i < labels->count; ++i) {
    const LabelEntry& label = *CoreTableAt<LabelEntry>(labels, i);
    if (!label.defined) {
      Fail(510, label.name);
      ok = false;
    } else if (label.references->count == 0) {
      UtlReportMessage(10511, label.name);
    }
  }
  if (!ok) return -1;
  for (uint32_t i = 0; i < labels->count; ++i) {
    const LabelEntry& label = *CoreTableAt<LabelEntry>(labels, i);
    for (uint32_t j = 0; j < label.references->count; ++j) {
      uint16_t at = *CoreTableAt<uint16_t>(label.references, j);
      if (!PutCodeINDEXAt(unit->code, at, label.position) ||
          !PutCodeINDEXAt(unit->code, at + 2u, static_cast<uint16_t>(label.scope)))
        return -1;
    }
  }
  return 1;
}

int BeginScopeBlock(InterpContext* context) { return BeginBlock(context, true, false); }

int EndScopeBlock(InterpContext* context) { return EndBlock(context, -1); }
