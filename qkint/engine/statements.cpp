// The statement compiler: a text into a code unit, statement by statement,
// with directive lines and the recovery after a failed statement.
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "builtins/system.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/stack_guard.h"
#include "engine/statement_text.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

bool Emit(InterpContext* context, Instruction instruction) {
  return PushCodeINDEX(CompilingUnit(context)->code, static_cast<uint16_t>(instruction)) == 1;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Where a statement began, as NextToken saved it before its first token.
struct StatementStart {
  const char* position;
  int line;
  int column;
  int statementLine;
};

StatementStart MarkStatementStart(const InterpContext* context) {
  return {context->tokenTextPosition, context->tokenTextLine, context->tokenTextColumn, context->line};
}

// Shows a failed statement (302) and resumes right after its ";", whatever
// token the failure stopped at.
void RecoverFailedStatement(InterpContext* context, const StatementStart& start) {
  if (!start.position || !context->inputText) {
    // An input file cannot be read again: its rest is skipped by tokens.
    UtlReportMessage(302, "", start.statementLine, kUtlNoPosition);
    while (context->token.kind != kTokSemicolon && context->token.kind != kTokEndOfFile)
      if (NextToken(context) != 1) return;
    if (context->token.kind == kTokSemicolon) NextToken(context);
    return;
  }
  // Read again from the statement's start with its line and column, so no
  // line end is counted twice.
  context->lineEndPending = 0;
  context->line = start.line;
  context->column = start.column;
  const char* cursor = start.position;
  ReadText read;
  if (ReadStatementText(context, ';', 1, &read.text, &read.capacity, &cursor, &read.done))
    UtlReportMessage(302, Trimmed(read.text), start.statementLine, kUtlNoPosition);
  context->inputText = cursor;
  NextToken(context);
}

bool PollBreak(InterpContext* context) {
  if (!UtlPollUserBreak()) return false;
  UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
  context->compile.stopped = true;
  return true;
}

int DispatchStatement(InterpContext* context) {
  Token& token = context->token;
  switch (token.kind) {
    case kTokEndOfFile: return 1;
    case kTokKeyword: {
      int16_t keyword = token.code;
      if (NextToken(context) != 1) return -1;
      return CompileKeywordStatement(context, keyword);
    }
    case kTokCommand: return CompileCommandStatement(context);
    case kTokScalarType:
    case kTokColumnType: {
      bool scalar = token.kind == kTokScalarType;
      char type = static_cast<char>(token.code);
      if (NextToken(context) != 1) return -1;
      if (context->token.kind == kTokFunction) return CompileFunctionDefinition(context, type);
      if (!scalar) return CompileColumnDeclarations(context, type);
      if (CompileScalarDeclarations(context, type, false) < 0) return -1;
      return EndStatement(context, 1, false);
    }
    case kTokDataSheetType: return CompileDataSheetDeclarations(context);
    case kTokVoidType:
      if (NextToken(context) != 1) return -1;
      if (context->token.kind == kTokFunction) return CompileFunctionDefinition(context, kTypeVoid);
      UtlReportMessage(129, TokenText(context->token));
      return -1;
    case kTokLabel: return CompileLabelStatement(context);
    case kTokOpenBrace: return CompileBlockStatement(context);
    case kTokCloseBrace:
      UtlReportMessage(516, "");
      NextToken(context);
      return -1;
    case kTokSemicolon:
      if (!Emit(context, Instruction::CLEAR_STACK)) return -1;
      return NextToken(context) == 1 ? 1 : -1;
    default: {
      int type = CompileExpressionList(context);
      return type <= 0 ? type : EndStatement(context, 1, false);
    }
  }
}

// ---------------------------------------------------------------- directive lines

// The next word of a pragma's text, ended by one of the separators, which
// are skipped before and after it.
std::string_view NextWord(char** text, const char* separators) {
  char* at = *text + std::strspn(*text, separators);
  size_t length = std::strcspn(at, separators);
  *text = at + length;
  *text += std::strspn(*text, separators);
  return {at, length};
}

bool Folded(std::string_view word, const char* name) {
  return word.size() == std::strlen(name) && FoldedNameCompareN(word.data(), name, word.size()) == 0;
}

int RunDirective(InterpContext* context, int16_t code, const std::string& word, char* text);

// 1; a 606 fails nothing.
int CompilePragma(InterpContext* context, char* text) {
  std::string first(NextWord(&text, " ,"));
  if (Folded(first, "TypeCheck")) {
    std::string value(NextWord(&text, " ,"));
    for (char& c : value)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    int mode = value.find("off") != std::string::npos    ? 0
               : value.find("scal") != std::string::npos ? 2
               : value.find("on") != std::string::npos   ? 1
                                                         : -1;
    if (mode < 0) {
      UtlReportMessage(606, value);
      return 1;
    }
    CompilingUnit(context)->typeCheck = static_cast<uint8_t>(mode);
    UnitChanged(CompilingUnit(context));
    SetTypeCheckSetting(static_cast<uint8_t>(mode));
    return 1;
  }
  if (Folded(first, "Debug")) {
    std::string_view value = NextWord(&text, " ,=");
    uint32_t state = 0;
    std::from_chars(value.data(), value.data() + value.size(), state);
    context->debugState = state;
    return 1;
  }
  if (Folded(first, "OutFile")) return RedirectOutputToPragmaFile(context, text);
  for (int i = 0; kDirectiveWords[i]; ++i)
    if (Folded(first, kDirectiveWords[i])) return RunDirective(context, static_cast<int16_t>(i), first, text);
  UtlReportMessage(606, first);
  return 1;
}

// 1, or -1 for a failed directive.
int RunDirective(InterpContext* context, int16_t code, const std::string& word, char* text) {
  text += std::strspn(text, " ");
  switch (code) {
    case kDirCaseSen: SetCaseSenOption(text); return 1;
    case kDirConvertLTOF: SetConvertLTOFOption(text); return 1;
    case kDirIntegerDivide: SetIntegerDivideOption(text); return 1;
    case kDirLineNums: SetLinesOption(text); return 1;
    case kDirShow: ShowCommand(text); return 1;
    case kDirPragma: return CompilePragma(context, text);
    case kDirDisplay: return ShowDataSheets(text);
    case kDirInclude: return IncludeScriptFile(context, text);
    case kDirRemove: return RemoveGlobalScalars(text);
    default: UtlReportMessage(164, word, context->line, kUtlNoPosition); return -1;
  }
}

// The directive's line as written, for the message of a failed one.
std::string DirectiveLineText(const InterpContext* context, const Token& directive, const char* text) {
  const char* from = context->directivePosition;
  const char* to = context->inputText;
  if (from && to && from < to) return std::string(Trimmed(std::string_view(from, static_cast<size_t>(to - from))));
  std::string line = "#" + directive.text;
  if (text && *text) line += std::string(" ") + text;
  return line;
}

// At a Directive token: the rest of the line runs the directive while the
// text compiles; compiling resumes on the next line.
int CompileDirectiveLine(InterpContext* context) {
  Token directive = context->token;
  int line = context->line;
  ReadText read;
  int status = -1;
  if (ReadStatementText(context, '\n', 0, &read.text, &read.capacity, &context->inputText, &read.done)) {
    // A ";" ends the directive's text; the rest of the line is ignored.
    if (char* semicolon = std::strchr(read.text, ';')) *semicolon = '\0';
    std::string shown = DirectiveLineText(context, directive, read.text);
    status = RunDirective(context, directive.code, directive.text, read.text);
    // An included file's failed statements were shown already.
    if (status == kStatementRecovered)
      status = -1;
    else if (status != 1)
      UtlReportMessage(302, shown, line, kUtlNoPosition);
  } else {
    UtlReportMessage(302, DirectiveLineText(context, directive, nullptr), line, kUtlNoPosition);
  }
  if (NextToken(context) != 1) return -1;
  return status;
}

// ---------------------------------------------------------------- compile tables

CORE_TABLE* NewBlockStack() { return NewCORE_TABLE(10, sizeof(int16_t), 10); }

}  // namespace

int NewCompileTables(InterpContext* context) {
  CompileTables& tables = context->compile;
  tables.labels = NewCORE_TABLE(5, sizeof(LabelEntry), 5);
  tables.blockIds = NewBlockStack();
  tables.blockStarts = NewBlockStack();
  tables.breakFlags = NewBlockStack();
  tables.continueFlags = NewBlockStack();
  tables.continueTargets = NewBlockStack();
  tables.stopped = false;
  tables.deepExpression = false;
  tables.statementDepth = 0;
  tables.refusals = CoreTableRefusals();
  if (tables.labels && tables.blockIds && tables.blockStarts && tables.breakFlags && tables.continueFlags &&
      tables.continueTargets)
    return 1;
  FreeCompileTables(context);
  return 0;
}

void FreeCompileTables(InterpContext* context) {
  CompileTables& tables = context->compile;
  for (uint32_t i = 0; tables.labels && i < tables.labels->count; ++i) {
    LabelEntry* label = CoreTableAt<LabelEntry>(tables.labels, i);
    UtlFree(label->name);
    FreeCORE_TABLE(&label->references);
  }
  for (CORE_TABLE** table : {&tables.labels, &tables.blockIds, &tables.blockStarts, &tables.breakFlags,
                             &tables.continueFlags, &tables.continueTargets})
    FreeCORE_TABLE(table);
}

// ---------------------------------------------------------------- statements

int EndStatement(InterpContext* context, int status, bool eofAllowed) {
  // A failed statement's rest is skipped by its recovery.
  if (status <= 0) return status;
  const Token& token = context->token;
  if (token.kind == kTokSemicolon) {
    if (!Emit(context, Instruction::CLEAR_STACK)) return -1;
    return NextToken(context) == 1 ? 1 : -1;
  }
  if (token.kind == kTokEndOfFile) {
    if (eofAllowed) return Emit(context, Instruction::CLEAR_STACK) ? 1 : -1;
    UtlReportMessage(153, "");
    return -1;
  }
  UtlReportMessage(129, TokenText(token), context->line, context->tokenColumn);
  return -1;
}

bool CompileStopped(InterpContext* context) {
  CompileTables& tables = context->compile;
  if (!tables.stopped && CoreTableRefusals() != tables.refusals) tables.stopped = true;
  return tables.stopped;
}

int CompileStatement(InterpContext* context) {
  if (CompileStopped(context)) return -1;
  // Statements nest by recursion, as expressions do: too deep a nesting
  // ends the compile with one 586 rather than running out of machine stack.
  if (StackSpaceIsLow()) {
    UtlReportMessage(586, "", kUtlNoPosition, kUtlNoPosition);
    context->compile.stopped = true;
    return -1;
  }
  CompileTables& tables = context->compile;
  StatementStart start = MarkStatementStart(context);
  ++tables.statementDepth;
  int status = DispatchStatement(context);
  --tables.statementDepth;
  if (status == kStatementRecovered || CompileStopped(context)) {
    // A stopped compile is not shown or skipped again: it ends here.
    status = -1;
  } else if (status != 1) {
    RecoverFailedStatement(context, start);
    status = -1;
  }
  if (tables.deepExpression) {
    // A statement of its own is shown and compiling goes on; the statements
    // around a nested one would only nest as deep again.
    tables.deepExpression = false;
    if (tables.statementDepth > 0) tables.stopped = true;
  }
  if (PollBreak(context)) status = -1;
  return status;
}

int CompileStatementList(InterpContext* context) {
  int result = 1;
  while (context->token.kind != kTokEndOfFile) {
    int status;
    if (context->token.kind == kTokDirective) {
      status = CompileDirectiveLine(context);
      if (PollBreak(context)) status = -1;
    } else {
      status = CompileStatement(context);
    }
    if (status != 1) result = -1;
    // A break or a stop asked for from outside ends the compile; errors do not.
    if (CompileStopped(context) || UtlGetRunState() != 0) return -1;
  }
  return result;
}

int CompileProgram(InterpContext* context, const char* text, const char* name, const char* parameterLetters,
                   char resultLetter, CodeUnit** out) {
  *out = nullptr;
  CallFrame* frame = context->currentFrame;
  if (!frame) {
    UtlReportMessage(75, "no call frame to compile in", kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  CodeUnit* unit = AllocCodeUnit();
  if (!unit || !InitCodeUnit(unit, name, parameterLetters, resultLetter)) {
    UtlReportMessage(20046, "", context->line, kUtlNoPosition);
    FreeFunctionDesc(&unit);
    return -1;
  }
  const char* savedInput = context->inputText;
  context->inputText = text;
  context->lineEndPending = 0;
  context->directivePosition = nullptr;
  CodeUnit* savedUnit = frame->unit;
  frame->unit = unit;

  int status = NewCompileTables(context) ? 1 : -1;
  if (status == 1 && context->lineNumbers && !context->sourceFileName.empty()) {
    if (!Emit(context, Instruction::HISTORY_FILE_NAME) ||
        !PushCodeSTRING(unit->code, context->sourceFileName.c_str()))
      status = -1;
  }
  if (status == 1) {
    try {
      status = ClearAndNextToken(context) == 1 ? CompileStatementList(context) : -1;
    } catch (const std::bad_alloc&) {
      // Memory ran out where nothing handled it: the compile fails here.
      UtlReportMessage(20046, "", context->line, kUtlNoPosition);
      status = -1;
    }
  }
  if (status == 1) {
    unit->declaredCount = unit->variables->count;
    UnitChanged(unit);
    status = FixLabels(context);
  }
  FreeCompileTables(context);
  FreeTokenValue(&context->token);
  frame->unit = savedUnit;
  // The text stays the caller's: nothing reads it after the compile.
  context->inputText = savedInput;
  if (status != 1) FreeFunctionDesc(&unit);
  *out = unit;
  return status;
}
