// Command statements: a command word and its text up to ";", kept raw for
// the handler, which parses it when it runs. Print compiles its text as a
// list of expressions instead.
#include <string>

#include "commands/removal_commands.h"
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/executor.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/statement_text.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

constexpr int kPrintOpcode = BaseWordOpcodes("PRINT").first;
constexpr int kOpenDSOpcode = BaseWordOpcodes("OPENDS").first;
constexpr int kCreateDSOpcode = BaseWordOpcodes("CREATEDS").first;
constexpr int kCurrentDSOpcode = BaseWordOpcodes("CURRENTDS").first;
constexpr int16_t kApplicationCommand = 0;  // every command the interpreter does not own

bool Emit(InterpContext* context, Instruction instruction) {
  return PushCodeINDEX(CompilingUnit(context)->code, static_cast<uint16_t>(instruction)) == 1;
}

bool Is(const InterpContext* context, int16_t kind) { return context->token.kind == kind; }
bool Advance(InterpContext* context) { return NextToken(context) == 1; }

void Trace(const InterpContext* context, const char* text) {
  if (context->debugState & kDebugCompileSteps) InterpPrintf("%s", text);
}

// The call of the command with the code: always bound, whatever the types.
bool EmitCommandCall(InterpContext* context, int16_t command) {
  Token word;
  word.kind = kTokCommand;
  word.code = command;
  uint16_t symbol = 0;
  char result = 0;
  return CompileCallWord(context, "c", &word, &symbol, &result) == 1;
}

// The handler finds the text as argument 1, the column as 2 and, for an
// application command, the command word as written as 3.
int CompileCommandCall(InterpContext* context, const Token& word, int16_t command, int column, const char* text) {
  Trace(context, "In Commands(), before Push\n");
  CORE_TABLE* code = CompilingUnit(context)->code;
  bool ok = true;
  if (command == kApplicationCommand)
    ok = Emit(context, Instruction::CONSTANT_STRING) && PushCodeSTRING(code, word.text.c_str());
  ok = ok && Emit(context, Instruction::CONSTANT_LONG) && PushCodeLONG(code, column) &&
       Emit(context, Instruction::CONSTANT_STRING) && PushCodeSTRING(code, text) &&
       EmitCommandCall(context, command) && Emit(context, Instruction::CLEAR_STACK);
  return ok ? 1 : -1;
}

// The items from the current token: each an expression printed by its own
// call; "," goes on, "." ends the printed line; the end of the text where
// the first item should begin is an empty line.
int CompilePrintItems(InterpContext* context, int16_t print) {
  if (Is(context, kTokEndOfFile)) return Emit(context, Instruction::PRINT_NEW_LINE) ? 1 : -1;
  for (;;) {
    bool item = !Is(context, kTokComma) && !Is(context, kTokPeriod);
    if (item) {
      int line = context->line;
      int column = context->tokenColumn;
      int type = CompileExpression(context, 0);
      if (type < 0) return -1;
      if (type == 0 || !EmitCommandCall(context, print)) {
        UtlReportMessage(154, "", line, column);
        return -1;
      }
    }
    if (Is(context, kTokComma) || Is(context, kTokPeriod)) {
      if (Is(context, kTokPeriod) && !Emit(context, Instruction::PRINT_NEW_LINE)) return -1;
      if (!Advance(context)) return -1;
      if (Is(context, kTokEndOfFile)) return 1;
      continue;
    }
    return 1;  // any other token after an item ends the list
  }
}

// Print: its text read as tokens where it stands in the script, so that
// messages show their lines and columns. A text that begins with
// DATASHEET, GRAPHSHEET or SCRIPT goes to the application instead.
int CompilePrint(InterpContext* context, const Token& word, int column, const char* text, const LexerPosition& start) {
  LexerPosition after = SaveLexerPosition(context);
  RestoreLexerPosition(context, {text, start.line, start.column, start.tokenColumn, 0, nullptr, text, start.line,
                                 start.column});
  int status = Advance(context) ? 1 : -1;
  int16_t kind = context->token.kind;
  if (status == 1 && (kind == kTokDataSheetType || kind == kTokGraphSheetType || kind == kTokScriptType)) {
    RestoreLexerPosition(context, after);
    return CompileCommandCall(context, word, kApplicationCommand, column, text);
  }
  if (status == 1) status = CompilePrintItems(context, word.code);
  if (status == 1 && !Emit(context, Instruction::CLEAR_STACK)) status = -1;
  // The end of the text stands for the ";".
  if (status == 1) status = EndStatement(context, 1, true);
  RestoreLexerPosition(context, after);
  return status;
}

// OpenDS, CreateDS and CurrentDS have no handler: their text is read now
// and their instructions go straight into the unit. A message about the
// text fails the compile without failing the statement; instructions that
// cannot be appended fail the statement.
int CompileSheetStatement(InterpContext* context, char letter, int line, int column, const char* text) {
  int stops = UtlGetStopCount();
  if (!DataSheetRemovalCommand(text, line, column, letter) && UtlGetStopCount() == stops) return -1;
  return Emit(context, Instruction::CLEAR_STACK) ? 1 : -1;
}

}  // namespace

int CompileCommandStatement(InterpContext* context) {
  Trace(context, "In Commands(), start\n");
  Token word = context->token;
  // Where the text begins: after the command word and the blanks after it,
  // one past the last character read.
  LexerPosition start = SaveLexerPosition(context);
  int column = context->column + 1;
  ReadText read;
  if (!ReadStatementText(context, ';', 0, &read.text, &read.capacity, &context->inputText, &read.done)) return -1;
  int status;
  switch (int opcode = CommandOpcode(word.code)) {
    case kPrintOpcode: status = CompilePrint(context, word, column, read.text, start); break;
    case kOpenDSOpcode:
    case kCreateDSOpcode:
    case kCurrentDSOpcode:
      status = CompileSheetStatement(context, opcode == kCurrentDSOpcode ? kCurrentDataSheet : kOpenDataSheets,
                                     start.line, column, read.text);
      break;
    default: status = CompileCommandCall(context, word, word.code, column, read.text); break;
  }
  if (context->debugState & kDebugCompileSteps) InterpPrintf("In Commands(), at end: ps = %s\n", read.text);
  // A failed one is shown and skipped from its start by the recovery.
  if (status == 1 && !Advance(context)) return -1;
  return status;
}
