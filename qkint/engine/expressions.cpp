// The expression compiler: operands become pushes, every operator and
// function a call through the unit's symbol table, in postfix order.
#include <string>

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/resolve.h"
#include "engine/stack_guard.h"
#include "engine/symbols.h"
#include "engine/token.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

// Binary codes from here up count as assignments, and their order matches the bracket table from
// index 1. CompileBracket computes code - 14 + 1, so "+=" (14) becomes 1 and "=" (20) becomes 7,
// which is kBracketAssign. Changing either table means changing the other.
constexpr int16_t kFirstAssignmentCode = 14;  // "+=" ... "=" in the binary table
constexpr int16_t kAssignCode = 20;
// Bracket operators by index in their table.
constexpr int kBracketRead = 0;
constexpr int kBracketAssign = 7;
// The matching decrement sits one above, at 9. CompileBracket gets it by adding 1, so the two must
// stay neighbours.
constexpr int kBracketPostIncrement = 8;
constexpr int kBracketPreIncrement = 10;
constexpr int kBracketPreDecrement = 11;
// Prefix and postfix operators by index in their tables.
constexpr int16_t kPrefixIncrement = 3;
constexpr int16_t kPrefixDecrement = 4;
// Indexes 0 and 1 of the postfix table are "++" and "--". They differ from the prefix indexes 3
// and 4, so CompilePostfix translates between them.
constexpr int16_t kPostfixFactorial = 2;

struct Position {
  int line;
  int column;
};

// Take this before Advance, which moves the context on to the next token. Errors found after the
// operands were compiled can then still point at the operator or word that caused them.
Position TokenStart(const InterpContext* context) { return {context->line, context->tokenColumn}; }

// Returns -1 so that callers can report and leave in one statement. Throughout the compiler -1
// means the message is already out, while 0 means nothing was reported and the caller has to
// choose the number.
int Fail(int number, std::string_view text, Position at) {
  UtlReportMessage(number, text, at.line, at.column);
  return -1;
}

int FailHere(int number, std::string_view text = {}) {
  UtlReportMessage(number, text);
  return -1;
}

CodeUnit* Unit(const InterpContext* context) { return CompilingUnit(context); }

// Mode 2 is not strict but not fully loose either: CompileCallWord still binds a call at once
// there when its argument letters are all scalar.
bool IsStrict(const CodeUnit* unit) { return unit->typeCheck != 0 && unit->typeCheck != 2; }

bool Emit(InterpContext* context, Instruction instruction) {
  return PushCodeINDEX(Unit(context)->code, static_cast<uint16_t>(instruction)) == 1;
}

bool EmitVariable(InterpContext* context, uint16_t index) {
  return PushCodeVariableWord(Unit(context)->code, index) == 1;
}

// Replaces context->token in place. A reference to the token then shows the next one, so whatever
// is needed of the old token must be copied first.
bool Advance(InterpContext* context) { return NextToken(context) == 1; }

bool Is(const InterpContext* context, int16_t kind) { return context->token.kind == kind; }

bool IsAssign(const Token& token) { return token.kind == kTokBinaryOperator && token.code == kAssignCode; }

// Deep nesting ends with one 586 instead of running out of machine stack;
// every level above it returns -1 without a word of its own, and the
// compile ends after the statement's recovery.
bool StackRoom(InterpContext* context) {
  if (!StackSpaceIsLow()) return true;
  UtlReportMessage(586, "", kUtlNoPosition, kUtlNoPosition);
  context->compile.deepExpression = true;
  return false;
}

int TableOfKind(int16_t kind) {
  switch (kind) {
    case kTokBuiltinFunction: return kWordsFunctions;
    case kTokCommand: return kWordsCommands;
    case kTokBinaryOperator:
    case kTokUncertainOperator: return kWordsBinary;
    case kTokPrefixOperator: return kWordsPrefix;
    case kTokPostfixOperator: return kWordsPostfix;
    case kTokBracketOperator: return kWordsBracket;
    default: return 0;
  }
}

// Stops at the first letter that is not scalar. An empty string counts as all scalar.
bool AllScalar(const char* types) {
  for (const char* t = types; *t; ++t)
    if (*t != kTypeFloat && *t != kTypeLong && *t != kTypeString && *t != kTypeVoid) return false;
  return true;
}

// An empty argument list is passed as the single letter "v" and has to count as 0. Other strings
// count one argument for each letter, so "fl" gives 2.
uint16_t ArgumentCount(const char* types) {
  std::string_view letters(types);
  return letters == "v" ? 0 : static_cast<uint16_t>(letters.size());
}

// A word of one form taking any arguments: its handler finds their letters
// as argument 1.
bool IsVariableListWord(const WordTableRecord* table, int index) {
  WordOpcodes forms = GetWordOpcodes(table, index);
  const char* args = GetOpcodeArgTypes(forms.first);
  return forms.count == 1 && args && args[0] == kTypeAny;
}

// A function word before "(" names a user function, which hides the
// built-in function of its name, or a built-in function; false after 527.
bool ResolveFunctionWord(Token* word, Position at) {
  // Words of another kind pass untouched, so a word already turned into a user function can come
  // through again from CompileCallWord without a second lookup.
  if (word->kind != kTokFunction) return true;
  if (CountUserFunctions(word->text.c_str()) > 0) {
    word->kind = kTokUserFunction;
  } else if (!ClassifyFunctionWord(word->text.c_str(), word)) {
    Fail(527, word->text, at);
    return false;
  }
  return true;
}

SymbolEntry Entry(uint8_t kind, int table, uint16_t first, uint16_t second) {
  SymbolEntry entry{};
  entry.kind = kind;
  entry.table = static_cast<uint8_t>(table);
  entry.first = first;
  entry.second = second;
  return entry;
}

// The call of an operator word whose token the caller made: kind and index.
int CompileOperatorCall(InterpContext* context, int16_t kind, int16_t index, const char* types, char* result) {
  // Kind and code are enough here, because CompileCallWord reads the text just for function words.
  // The symbol index is dropped, as the call word has been emitted by then.
  Token word;
  word.kind = kind;
  word.code = index;
  uint16_t symbol = 0;
  return CompileCallWord(context, types, &word, &symbol, result);
}

// ---------------------------------------------------------------- operands

int CompileUnary(InterpContext* context, bool* variable, int hint, bool* hintTaken);

// A word or column reference that is bound to nothing yet: a new record,
// typed now under strict checking.
int CompileUnboundOperand(InterpContext* context, bool* variable) {
  CodeUnit* unit = Unit(context);
  // A copy, because the next token has to be read before the record is made: whether "=" follows
  // decides the type the record gets.
  Token word = context->token;
  if (!Advance(context)) return -1;
  bool assigned = IsAssign(context->token);
  bool strict = IsStrict(unit);
  char type = kTypeUntyped;
  // Just the plain "=" counts as assigning here, not "+=" and its kind. A new column reference, or
  // an unknown word under strict checking, then starts as a float column. In the remaining cases
  // the record starts untyped.
  if (assigned && (word.kind == kTokColumnRef || strict)) type = kTypeFloatCol;
  uint16_t index = 0;
  if (NewVariableRecord(unit, &word, type, false, &index) != 1) return -1;
  // Strict checking cannot leave a word open when its value is read. The type is looked up now and
  // stored in the record, and a word that stays untyped ends the compile with 147.
  if (!assigned && strict) {
    char resolved = GetOpRefType(unit, index, false);
    if (resolved == kTypeUntyped) return FailHere(147, TokenText(word));
    UnitVariable(unit, index)->type = resolved;
    type = resolved;
  }
  if (!EmitVariable(context, index)) return -1;
  // The target of the assignment has to exist before the value is stored, so the code becomes the
  // variable word, the long constant 0 and CREATE_COL, all ahead of the right side.
  if (type == kTypeFloatCol && assigned) {
    if (!Emit(context, Instruction::CONSTANT_LONG) || !PushCodeLONG(unit->code, 0) ||
        !Emit(context, Instruction::CREATE_COL))
      return -1;
  }
  *variable = true;
  return type;
}

int CompileConstant(InterpContext* context) {
  CORE_TABLE* code = Unit(context)->code;
  const Token& token = context->token;
  // Type and value are taken before Advance, since token refers to the context's current token. A
  // constant that is neither long nor float is pushed as a string.
  char type = static_cast<char>(token.code);
  bool ok;
  if (type == kTypeLong)
    ok = Emit(context, Instruction::CONSTANT_LONG) && PushCodeLONG(code, token.number.longValue);
  else if (type == kTypeFloat)
    ok = Emit(context, Instruction::CONSTANT_FLOAT) && PushCodeFLOAT(code, token.number.floatValue);
  else
    ok = Emit(context, Instruction::CONSTANT_STRING) && PushCodeSTRING(code, token.text.c_str());
  if (!ok || !Advance(context)) return -1;
  return type;
}

// At a function word: its arguments in parentheses and the call.
int CompileFunctionCall(InterpContext* context) {
  if (Is(context, kTokBuiltinFunction)) return FailHere(76);
  // Word and position are saved here because compiling the arguments replaces the current token. A
  // failed match can then be reported at the function's name.
  Token word = context->token;
  Position at = TokenStart(context);
  if (!ResolveFunctionWord(&word, at) || !Advance(context)) return -1;
  if (!Is(context, kTokOpenParen)) return FailHere(76);
  if (!Advance(context)) return -1;
  std::string types;
  // The arguments' code goes out before the call word, which gives the postfix order. A failure in
  // the list has already been reported, so no number is added here.
  if (!CompileArgumentList(context, &types)) return -1;
  if (!Is(context, kTokCloseParen)) return FailHere(130);
  if (!Advance(context)) return -1;
  uint16_t symbol = 0;
  char result = kTypeUntyped;
  int called = CompileCallWord(context, types.c_str(), &word, &symbol, &result);
  if (called == 0) return Fail(141, word.text, at);
  return called < 0 ? -1 : result;
}

// Leaves the caller's variable flag false, so a parenthesised variable is a plain value: "(x) = 1"
// ends with 149 and "(x)++" with 150.
int CompileParenthesised(InterpContext* context) {
  if (!Advance(context)) return -1;
  int type = CompileExpressionList(context);
  if (type == 0) return FailHere(129, TokenText(context->token));
  if (type < 0) return -1;
  if (!Is(context, kTokCloseParen)) return FailHere(130);
  if (!Advance(context)) return -1;
  return type;
}

// Gives the operand's type letter, -1 after a reported error, or 0 with nothing consumed when the
// token starts no operand. The flags are tested before the kind, so a word known as a variable is
// taken as one whatever its kind.
int CompilePrimary(InterpContext* context, bool* variable) {
  CodeUnit* unit = Unit(context);
  Token& token = context->token;
  if (token.flags & kTokFlagUnitVariable) {
    char type = token.code ? static_cast<char>(token.code) : kTypeUntyped;
    if (!EmitVariable(context, token.variableIndex) || !Advance(context)) return -1;
    *variable = true;
    return type;
  }
  if (token.flags & kTokFlagGlobalScalar) {
    // The global gets a record in this unit, typed from the token's code. The copy is needed
    // because the code is returned after Advance has replaced the token.
    Token word = token;
    uint16_t index = 0;
    if (NewVariableRecord(unit, &word, static_cast<char>(word.code), false, &index) != 1) return -1;
    if (!EmitVariable(context, index) || !Advance(context)) return -1;
    *variable = true;
    return word.code;
  }
  switch (token.kind) {
    case kTokScalarType: {
      char type = static_cast<char>(token.code);
      if (!Advance(context)) return -1;
      return CompileScalarDeclarations(context, type, true);
    }
    case kTokUnknownSymbol:
    case kTokColumnRef: return CompileUnboundOperand(context, variable);
    case kTokConstant: return CompileConstant(context);
    case kTokFunction:
    case kTokUserFunction:
    case kTokBuiltinFunction: return CompileFunctionCall(context);
    case kTokOpenParen: return CompileParenthesised(context);
    case kTokIllegal: return FailHere(49, token.text);
    default: return 0;
  }
}

// "[" index "]" and the bracket operator the next token selects.
int CompileBracket(InterpContext* context, char columnType, bool* variable, int hint, bool* hintTaken) {
  Position at = TokenStart(context);
  if (!Advance(context)) return -1;
  // A single expression, not a list, so a comma inside the brackets stops it and ends in 146.
  int index = CompileExpression(context, 0);
  if (index == 0) return FailHere(145);
  if (index < 0) return -1;
  // The letter changes along with the emitted conversion, so that the operator lookup below sees a
  // long index. Other letters go into the lookup as they are.
  if (index == kTypeFloat) {
    if (!Emit(context, Instruction::CONVERT_FTOL) || !PushCodeBYTE(Unit(context)->code, 1)) return -1;
    index = kTypeLong;
  }
  if (!Is(context, kTokCloseBracket)) return FailHere(146);
  if (!Advance(context)) return -1;

  const Token& next = context->token;
  int bracket = kBracketRead;
  // An assignment or a "++" or "--" after the bracket goes before the prefix hint. In "++x[1] = 2"
  // the bracket becomes an assignment, the hint stays untaken, and CompileUnary applies "++" to
  // the result.
  if (next.kind == kTokBinaryOperator && next.code >= kFirstAssignmentCode) {
    bracket = next.code == kAssignCode ? kBracketAssign : next.code - kFirstAssignmentCode + 1;
  } else if (next.kind == kTokUnaryOperator && (next.code == kPrefixIncrement || next.code == kPrefixDecrement)) {
    // Code 3 ("++") gives 8 and code 4 ("--") gives 9.
    bracket = kBracketPostIncrement + (next.code == kPrefixDecrement);
  } else if (hint && *variable) {
    bracket = hint;
    *hintTaken = true;
  }

  // The letters follow the order in which the values are pushed: column, index, then the right
  // side if there is one. The zeros end the string after two or three letters.
  char types[4] = {columnType, static_cast<char>(index), 0, 0};
  // Indexes 1 to 7 take a right operand, so the operator is consumed and its value compiled before
  // the call. A hinted "++" or "--" consumes nothing here, because CompileUnary has already passed
  // that token.
  if (bracket >= 1 && bracket <= kBracketAssign) {
    if (!Advance(context)) return -1;
    int right = CompileExpression(context, kPrecAssign);
    if (right == 0) return FailHere(145);
    if (right < 0) return -1;
    types[2] = static_cast<char>(right);
  } else if (bracket == kBracketPostIncrement || bracket == kBracketPostIncrement + 1) {
    if (!Advance(context)) return -1;
  }
  char result = kTypeUntyped;
  int called = CompileOperatorCall(context, kTokBracketOperator, static_cast<int16_t>(bracket), types, &result);
  if (called == 0) {
    // The number depends on the form: 137 for a read, 159 for "=" (7), 160 for the increments and
    // decrements (8 to 11), and 161 for the compound assignments (1 to 6).
    int number = bracket == kBracketRead ? 137 : bracket == kBracketAssign ? 159 : bracket >= kBracketPostIncrement ? 160 : 161;
    return Fail(number, "", at);
  }
  if (called < 0) return -1;
  // What an assignment or increment leaves is a value, so a following "++" is refused with 150 and
  // an assignment with 149. A plain read keeps the flag as it was.
  if (bracket != kBracketRead) *variable = false;
  return result;
}

// Brackets and the postfix operators after an operand.
int CompilePostfix(InterpContext* context, int type, bool* variable, int hint, bool* hintTaken) {
  // Each round applies one bracket or postfix operator to the result of the one before, so "x[1]!"
  // reads the element first and then takes "!" of it.
  for (;;) {
    const Token& token = context->token;
    if (token.kind == kTokOpenBracket) {
      type = CompileBracket(context, static_cast<char>(type), variable, hint, hintTaken);
      if (type < 0) return -1;
      // The hint is meant for the first bracket after the primary. Later brackets in a chain get
      // none.
      hint = 0;
      continue;
    }
    if (token.kind != kTokUnaryOperator) return type;
    // "!" x!, "++" x++, "--" x--
    int16_t postfix = token.code == kPrefixIncrement ? 0 : token.code == kPrefixDecrement ? 1 : kPostfixFactorial;
    Position at = TokenStart(context);
    // "++" and "--" need a variable to change, while "!" takes a value as well. The check comes
    // before any code for the operator is emitted.
    if (postfix != kPostfixFactorial && !*variable) return Fail(150, "", at);
    if (!Advance(context)) return -1;
    char types[2] = {static_cast<char>(type), 0};
    char result = kTypeUntyped;
    int called = CompileOperatorCall(context, kTokPostfixOperator, postfix, types, &result);
    if (called == 0) return Fail(139, "", at);
    if (called < 0) return -1;
    type = result;
  }
}

// A prefix operator and its operand, or a primary with its postfix
// operators. hint asks a bracket right after the primary to take "++[]" or
// "--[]" (it says so through hintTaken).
int CompileUnary(InterpContext* context, bool* variable, int hint, bool* hintTaken) {
  *variable = false;
  const Token& token = context->token;
  int16_t prefix = -1;
  if (token.kind == kTokUncertainOperator) prefix = token.code == 4 ? 0 : 1;  // "+x", negate
  else if (token.kind == kTokUnaryOperator) prefix = token.code;              // "!x", "++x", "--x"
  // Without a prefix, 0 is handed on so that the caller can tell a missing operand from an error.
  if (prefix < 0) {
    int type = CompilePrimary(context, variable);
    return type <= 0 ? type : CompilePostfix(context, type, variable, hint, hintTaken);
  }
  // Checked here too, because a chain such as "- - - x" recurses through this function without
  // passing CompileExpression, where the other check is.
  if (!StackRoom(context)) return -1;
  Position at = TokenStart(context);
  if (!Advance(context)) return -1;
  int innerHint = prefix == kPrefixIncrement ? kBracketPreIncrement : prefix == kPrefixDecrement ? kBracketPreDecrement : 0;
  bool operandVariable = false;
  bool taken = false;
  // The operand is a unary with its own postfix operators, so "-x!" negates x!, and "-a * b"
  // multiplies the negated a.
  int operand = CompileUnary(context, &operandVariable, innerHint, &taken);
  if (operand == 0) return FailHere(145);
  // When the bracket took the hint, the code for "++x[1]" is already complete, and a prefix call
  // on top would apply the operator twice.
  if (operand < 0 || taken) return operand;
  char types[2] = {static_cast<char>(operand), 0};
  char result = kTypeUntyped;
  int called = CompileOperatorCall(context, kTokPrefixOperator, prefix, types, &result);
  if (called == 0) return Fail(140, "", at);
  return called < 0 ? -1 : result;
}

}  // namespace

// ---------------------------------------------------------------- expressions

int CompileExpressionList(InterpContext* context) {
  // The value and type are those of the last expression. A 0 from the first one passes to the
  // caller as "no expression", but after a comma it is error 145.
  int type = CompileExpression(context, 0);
  while (type > 0 && Is(context, kTokComma)) {
    // Drops the value of the expression before the comma, so "a, b" becomes a, CLEAR_STACK_TOP, b
    // and leaves one value.
    if (!Emit(context, Instruction::CLEAR_STACK_TOP) || !Advance(context)) return -1;
    type = CompileExpression(context, 0);
    if (type == 0) return FailHere(145);
  }
  return type;
}

// Precedence climbing: operators are taken while they bind tightly enough for minimumPrecedence,
// and each right side is compiled by a recursive call. Gives the type letter, 0 if no operand
// starts here, or -1 after a report.
int CompileExpression(InterpContext* context, int minimumPrecedence) {
  if (!StackRoom(context)) return -1;
  const WordTableRecord* binary = nullptr;
  GetWordTable(kWordsBinary, &binary);
  bool leftVariable = false;
  bool unused = false;
  int left = CompileUnary(context, &leftVariable, 0, &unused);
  while (left > 0) {
    const Token& token = context->token;
    if (token.kind != kTokBinaryOperator && token.kind != kTokUncertainOperator) break;
    // Copied before Advance, as token then refers to the first token of the right side.
    int16_t code = token.code;
    int precedence = WordPrecedence(binary, code);
    bool assignment = code >= kFirstAssignmentCode;
    // Assignments group from the right, all others from the left.
    if (assignment ? precedence < minimumPrecedence : precedence <= minimumPrecedence) break;
    Position at = TokenStart(context);
    // Only a whole variable takes a value, not an expression that began with one.
    if (assignment && !leftVariable) return Fail(149, "", at);
    if (!Advance(context)) return -1;
    // The operator's own precedence is the new minimum. In "a - b - c" the inner call stops at the
    // second "-", giving (a - b) - c. In "a = b = c" an equal precedence goes on, giving a = (b =
    // c).
    int right = CompileExpression(context, precedence);
    if (right == 0) return FailHere(145);
    if (right < 0) return -1;
    char types[3] = {static_cast<char>(left), static_cast<char>(right), 0};
    char result = kTypeUntyped;
    int called = CompileOperatorCall(context, kTokBinaryOperator, code, types, &result);
    if (called == 0) return Fail(138, WordName(binary, code), at);
    if (called < 0) return -1;
    left = result;
    // The result is a value, so in "a + b = c" the "=" finds no variable on its left and ends with
    // 149.
    leftVariable = false;
  }
  return left;
}

// Appends one letter for each argument and gives 1, or 0 once an error is out. The closing
// parenthesis stays for the caller to check, and an empty list yields the void letter alone.
int CompileArgumentList(InterpContext* context, std::string* types) {
  if (Is(context, kTokCloseParen)) {
    types->push_back(kTypeVoid);
    return 1;
  }
  for (;;) {
    int type = CompileExpression(context, 0);
    // A negative type was reported where it arose. Just the missing argument, as in "f(1,)", still
    // needs its message.
    if (type == 0) FailHere(145);
    if (type <= 0) return 0;
    types->push_back(static_cast<char>(type));
    if (!Is(context, kTokComma)) return 1;
    if (!Advance(context)) return 0;
  }
}

// Binds the word to a symbol and emits its call word after the arguments already in the code.
// Gives 1, -1 after a report, or 0 without a message when no signature fits, so that each caller
// can use its own number and position.
int CompileCallWord(InterpContext* context, const char* types, Token* word, uint16_t* symbol, char* resultType,
                    SymbolEntry* entryOut) {
  CodeUnit* unit = Unit(context);
  *resultType = kTypeUntyped;
  // Decides whether the signature is fixed now or left open. In mode 2, two scalar arguments bind
  // at once, while a column or untyped letter among them leaves the call open, with an untyped
  // result.
  bool bindNow = IsStrict(unit) || (unit->typeCheck == 2 && AllScalar(types));
  if (!ResolveFunctionWord(word, {context->line, context->column})) return -1;
  SymbolEntry entry{};
  const char* name = nullptr;
  bool typeLetters = false;
  if (word->kind == kTokUserFunction && bindNow) {
    CodeUnit* function = nullptr;
    if (!FindUserFunctionBySignature(word->text.c_str(), types, &function)) return FailHere(141, word->text);
    entry = Entry(kSymUserFunction, kWordsUserFunctions, 0, 0);
    entry.unit = function;
    *resultType = function->resultLetter;
  } else if (word->kind == kTokUserFunction) {
    // With the types still open, the entry holds just the name and the argument count, and the
    // result stays untyped.
    entry = Entry(kSymName | kSymCount, kWordsUserFunctions, ArgumentCount(types), 0);
    name = word->text.c_str();
  } else if (word->kind == kTokCommand) {
    const WordTableRecord* commands = nullptr;
    GetWordTable(kWordsCommands, &commands);
    entry = Entry(kSymName | kSymOpcode, kWordsCommands, static_cast<uint16_t>(CommandOpcode(word->code)), 0);
    name = WordName(commands, word->code);
    *resultType = kTypeVoid;
  } else {
    int table = TableOfKind(word->kind);
    const WordTableRecord* records = nullptr;
    if (!table || !GetWordTable(table, &records) || !records) return FailHere(75, "call of an unknown word");
    auto index = static_cast<uint16_t>(word->code);
    if (!bindNow) {
      // An open operator or built-in is kept as its table, word index and argument count, with no
      // opcode and no name.
      entry = Entry(kSymWord | kSymCount, table, ArgumentCount(types), index);
    } else {
      int opcode = -1;
      // Tested before the signature match, because such a word accepts whatever letters it gets
      // and has a single opcode to choose.
      if (IsVariableListWord(records, index)) {
        // The letters travel in the code, not on the compiler's stack.
        opcode = GetWordOpcodes(records, index).first;
        typeLetters = true;
      } else if (!MatchOpcodeSignature(records, index, types, &opcode)) {
        return 0;
      }
      entry = Entry(kSymName | kSymOpcode, table, static_cast<uint16_t>(opcode), 0);
      name = WordName(records, index);
      *resultType = GetOpcodeResultType(opcode);
    }
  }
  if (entryOut) {
    *entryOut = entry;
    // With entryOut the caller gets the entry alone: no code is emitted, no symbol is added and
    // *symbol is left unset.
    return 1;
  }
  // The letters go in as a string constant after the arguments and directly before the call word.
  // For two long arguments that is both values, then a string of two letters, then the symbol.
  if (typeLetters && (!Emit(context, Instruction::CONSTANT_STRING) || !PushCodeSTRING(unit->code, types))) return -1;
  if (!FindOrAddSymbol(unit, entry, name, nullptr, symbol) || !PushCodeSymbolWord(unit->code, *symbol)) return -1;
  return 1;
}
